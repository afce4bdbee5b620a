/*
 * Draws a day's maximum and minimum temperature and its radiation from correlated residuals.
 * updateResiduals must run first for a day: it sets the wet- or dry-day means and advances the
 * residuals, which the other functions only read. The temperatures are then either both drawn or,
 * when one is measured, completed; radiation is drawn from the third residual and the maximum
 * already held in weather.
 */
#include "generator/temperature_radiation.h"

#include <cmath>

namespace kova {

void updateResiduals(ResidualProcess& process, const DayParameters& day, const StationParameters& station, int month,
                     float precipitation, RandomStreams& streams, NormalSource& residualNormal) {
  float w = station.wetDayFraction[month];
  float h0 = station.RH[month];
  float d = (day.tmaxMean - day.tminMean) * 0.5f;
  float f = (h0 - 0.9f * w) / (1.0f - 0.9f * w);
  if (f < 0.05f) f = 0.5f * h0;
  float r = day.radiationMean / (1.0f - 0.25f * w);
  // The wet and dry means average back to the input mean at wet fraction w. With w 0.4, mean 20
  // and d 5, a wet day gets 17 and a dry day 22, and 0.4 * 17 + 0.6 * 22 = 20.
  if (precipitation > 0.0f) {
    process.tmaxMeanAdj = (w * d + day.tmaxMean) - d;
    process.radiationMeanAdj = 0.75f * r;
    process.rhMeanAdj = 0.9f + 0.1f * f;
  } else {
    process.tmaxMeanAdj = w * d + day.tmaxMean;
    process.radiationMeanAdj = r;
    process.rhMeanAdj = f;
  }
  float e1 = residualNormal.draw(streams);
  float e2 = residualNormal.draw(streams);
  float e3 = residualNormal.draw(streams);
  // All three rows need the previous day's residuals, so these are copied before the first is
  // overwritten.
  const std::array<float, 3> p = process.residual;
  process.residual[0] = ((0.594f * p[0] + 0.076f * p[1]) + (-0.018f * p[2])) + 0.767f * e1;
  process.residual[1] = ((0.454f * p[0] + 0.261f * p[1]) + (-0.129f * p[2])) + (0.304f * e1 + 0.692f * e2);
  process.residual[2] =
      ((-0.004f * p[0] + (-0.037f * p[1])) + 0.222f * p[2]) + ((0.274f * e1 + (-0.33f * e2)) + 0.873f * e3);
}

void generateTemperatures(const ResidualProcess& process, const DayParameters& day, DailyWeather& weather) {
  weather.tmax = day.tmaxStdDev * process.residual[0] + process.tmaxMeanAdj;
  float t = process.residual[1] * day.tminStdDev + day.tminMean;
  // fabs keeps the replacement below a negative maximum: -10 gives -12.
  weather.tmin = t > weather.tmax ? weather.tmax - 0.2f * std::fabs(weather.tmax) : t;
}

void completeTemperature(const ResidualProcess& process, const DayParameters& day, DailyWeather& weather) {
  if (weather.tmax < 100.0f) {
    float limit = weather.tmax - 0.2f * std::fabs(weather.tmax);
    float t = process.residual[1] * day.tminStdDev + day.tminMean;
    weather.tmin = t < limit ? t : limit;
  } else {
    float limit = weather.tmin + 0.2f * std::fabs(weather.tmin);
    float t = day.tmaxStdDev * process.residual[0] + process.tmaxMeanAdj;
    weather.tmax = t > limit ? t : limit;
  }
}

void generateRadiation(const ResidualProcess& process, DailyWeather& weather) {
  float s = process.radiationMeanAdj + ((weather.maxRadiation - process.radiationMeanAdj) * process.residual[2]) * 0.25f;
  weather.radiation = s > 0.0f ? s : 0.05f * weather.maxRadiation;
}

}  // namespace kova
