#include "generator/fitted_temperatures.h"

#include "generator/daily_loop.h"

namespace kova {
namespace {

constexpr float kWetDayThreshold = 0.1f;

float blend(const MonthlyValues& x, const InterpolationWeight& iw) {
  const float w = static_cast<float>(iw.weight);
  const float v = static_cast<float>(30 - iw.weight);
  return (x[iw.month] * w + x[iw.other] * v) / 30.0f;
}

struct Moments {
  float mean, stdDev;
};
Moments momentsOf(const WetDryMoments& m, bool wet, const InterpolationWeight& iw) {
  return wet ? Moments{blend(m.wetMean, iw), blend(m.wetStdDev, iw)}
             : Moments{blend(m.dryMean, iw), blend(m.dryStdDev, iw)};
}

}  // namespace

const ResidualMatrix FittedTemperatures::kGenericA = {{{0.594f, 0.076f, -0.018f},
                                                       {0.454f, 0.261f, -0.129f},
                                                       {-0.004f, -0.037f, 0.222f}}};
const ResidualMatrix FittedTemperatures::kGenericB = {{{0.767f, 0.0f, 0.0f},
                                                       {0.304f, 0.692f, 0.0f},
                                                       {0.274f, -0.33f, 0.873f}}};

FittedTemperatures::FittedTemperatures(const StationModel& model) : model_(model) {
  if (model.lowFrequency) lowFrequency_.emplace(*model.lowFrequency);
  for (int s = 0; s < kModelSeasons; ++s) {
    if (model.correlations) {
      const ResidualCorrelations& c = (*model.correlations)[static_cast<size_t>(s)];
      seasons_[static_cast<size_t>(s)] = residualAutoregression(c.lag0, c.lag1);
    } else {
      seasons_[static_cast<size_t>(s)].A = kGenericA;
      seasons_[static_cast<size_t>(s)].B = kGenericB;
    }
  }
}

void FittedTemperatures::updateResiduals(ResidualProcess& process, DayParameters& temperatureDay,
                                         const DayParameters& day, const InterpolationWeight& weight,
                                         const StationParameters& station, int month, float precipitation,
                                         RandomStreams& streams, NormalSource& residualNormal) {
  // The generic wet-day rule, for what the model leaves out.
  const float w = station.wetDayFraction[month];
  const float h0 = station.RH[month];
  const float d = (day.tmaxMean - day.tminMean) * 0.5f;
  float f = (h0 - 0.9f * w) / (1.0f - 0.9f * w);
  if (f < 0.05f) f = 0.5f * h0;
  const float r = day.radiationMean / (1.0f - 0.25f * w);
  const bool anyRain = precipitation > 0.0f;
  process.tmaxMeanAdj = anyRain ? (w * d + day.tmaxMean) - d : w * d + day.tmaxMean;
  process.radiationMeanAdj = anyRain ? 0.75f * r : r;
  process.rhMeanAdj = anyRain ? 0.9f + 0.1f * f : f;

  const bool wet = precipitation >= kWetDayThreshold;
  temperatureDay = day;
  if (model_.tmax) {
    Moments x = momentsOf(*model_.tmax, wet, weight);
    Moments n = momentsOf(*model_.tmin, wet, weight);
    if (lowFrequency_) {
      x.mean = x.mean + lowFrequency_->tmaxShift();
      n.mean = n.mean + lowFrequency_->tminShift();
    }
    process.tmaxMeanAdj = x.mean;
    temperatureDay.tmaxMean = x.mean;
    temperatureDay.tmaxStdDev = x.stdDev;
    temperatureDay.tminMean = n.mean;
    temperatureDay.tminStdDev = n.stdDev;
  }
  if (model_.radiation) {
    const Moments m = momentsOf(*model_.radiation, wet, weight);
    process.radiationMeanAdj = m.mean;
    radiationStdDev_ = m.stdDev;
  }

  const std::array<float, 3> e = {residualNormal.draw(streams), residualNormal.draw(streams),
                                  residualNormal.draw(streams)};
  const ResidualAutoregression& ar = seasons_[static_cast<size_t>(seasonOfCalendarMonth(month))];
  const std::array<float, 3> p = process.residual;
  for (size_t i = 0; i < 3; ++i) {
    float v = ar.A[i][0] * p[0] + ar.A[i][1] * p[1];
    v = v + ar.A[i][2] * p[2];
    float u = ar.B[i][0] * e[0] + ar.B[i][1] * e[1];
    u = u + ar.B[i][2] * e[2];
    process.residual[i] = v + u;
  }
}

void FittedTemperatures::generateRadiation(const ResidualProcess& process, DailyWeather& weather) const {
  const float s = process.radiationMeanAdj + radiationStdDev_ * process.residual[2];
  weather.radiation = s > 0.0f ? s : 0.05f * weather.maxRadiation;
}

}  // namespace kova
