#include "generator/fitted_temperatures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "generator/daily_loop.h"

namespace kova {
namespace {

constexpr int kJuly = 7;

// One July, all of July's own values (weight 30), long enough that sample
// moments settle: the standard error of a mean of 1 SD is below 0.005 SD.
struct Day {
  bool wet;
  float tmax, tmin, radiation;
  std::array<float, 3> residual;
};

class FittedTemperaturesTest : public ::testing::Test {
 protected:
  FittedTemperaturesTest() {
    streams.resetSlots();
    streams.seedStreams();
    prepareStreams(streams, rainNormal, residualNormal, 0);
    station.wetDayFraction[kJuly] = 0.3f;
    station.RH[kJuly] = 0.7f;
    WetDryMoments x, n, r;
    for (int m = 1; m <= 12; ++m) {
      x.wetMean[m] = 18.0f, x.dryMean[m] = 26.0f, x.wetStdDev[m] = 2.0f, x.dryStdDev[m] = 3.0f;
      n.wetMean[m] = 12.0f, n.dryMean[m] = 10.0f, n.wetStdDev[m] = 1.5f, n.dryStdDev[m] = 2.5f;
      r.wetMean[m] = 12.0f, r.dryMean[m] = 24.0f, r.wetStdDev[m] = 4.0f, r.dryStdDev[m] = 3.0f;
    }
    model.tmax = x;
    model.tmin = n;
    model.radiation = r;
    std::array<ResidualCorrelations, kModelSeasons> c{};
    for (ResidualCorrelations& s : c) {
      s.lag0 = {{{1, 0.8f, 0.3f}, {0.8f, 1, 0.1f}, {0.3f, 0.1f, 1}}};
      s.lag1 = {{{0.7f, 0.5f, 0.1f}, {0.55f, 0.6f, 0.05f}, {0.2f, 0.1f, 0.4f}}};
    }
    model.correlations = c;
    day.tmaxMean = 22.0f, day.tminMean = 11.0f, day.tmaxStdDev = 9.0f, day.tminStdDev = 9.0f;
    day.radiationMean = 20.0f;
  }

  std::vector<Day> simulate(int days) {
    FittedTemperatures fitted(model);
    std::vector<Day> out;
    std::uint32_t state = 12345;
    for (int i = 0; i < days; ++i) {
      state = state * 1664525u + 1013904223u;
      const bool wet = (state >> 8) % 10 < 3;
      DayParameters temperatureDay;
      fitted.updateResiduals(process, temperatureDay, day, InterpolationWeight{kJuly, 6, 30}, station, kJuly,
                             wet ? 5.0f : 0.0f, streams, residualNormal);
      generateTemperatures(process, temperatureDay, weather);
      weather.maxRadiation = 40.0f;
      fitted.generateRadiation(process, weather);
      out.push_back({wet, weather.tmax, weather.tmin, weather.radiation, process.residual});
    }
    return out;
  }

  RandomStreams streams;
  StationParameters station;
  StationModel model;
  DayParameters day;
  NormalSource rainNormal{RandomStreams::kRainAmountSlot};
  NormalSource residualNormal{RandomStreams::kResidualSlot};
  ResidualProcess process;
  DailyWeather weather;
};

struct Moments {
  double mean = 0, sd = 0;
};
template <typename F>
Moments momentsOf(const std::vector<Day>& days, bool wet, F value) {
  double s = 0, ss = 0;
  long n = 0;
  for (const auto& d : days)
    if (d.wet == wet) {
      const double v = double(value(d));
      s += v, ss += v * v, ++n;
    }
  const double mean = s / n;
  return {mean, std::sqrt(ss / n - mean * mean)};
}

TEST_F(FittedTemperaturesTest, DaysTakeTheMomentsOfTheirWetState) {
  const auto days = simulate(200000);
  struct Case {
    const char* what;
    bool wet;
    double mean, sd;
    float (*value)(const Day&);
  } cases[] = {
      {"tmax wet", true, 18.0, 2.0, [](const Day& d) { return d.tmax; }},
      {"tmax dry", false, 26.0, 3.0, [](const Day& d) { return d.tmax; }},
      {"tmin wet", true, 12.0, 1.5, [](const Day& d) { return d.tmin; }},
      {"tmin dry", false, 10.0, 2.5, [](const Day& d) { return d.tmin; }},
      {"radiation wet", true, 12.0, 4.0, [](const Day& d) { return d.radiation; }},
      {"radiation dry", false, 24.0, 3.0, [](const Day& d) { return d.radiation; }},
  };
  for (const Case& c : cases) {
    const Moments m = momentsOf(days, c.wet, c.value);
    EXPECT_NEAR(m.mean, c.mean, 0.03 * c.sd) << c.what;
    EXPECT_NEAR(m.sd, c.sd, 0.03 * c.sd) << c.what;
  }
}

// The residuals have the fitted lag-0 and lag-1 correlations.
TEST_F(FittedTemperaturesTest, ResidualsHaveTheFittedCorrelations) {
  const auto days = simulate(200000);
  auto correlation = [&](int i, int j, int lag) {
    double sxy = 0, sxx = 0, syy = 0;
    for (size_t t = static_cast<size_t>(lag); t < days.size(); ++t) {
      const double x = double(days[t].residual[static_cast<size_t>(i)]);
      const double y = double(days[t - static_cast<size_t>(lag)].residual[static_cast<size_t>(j)]);
      sxy += x * y, sxx += x * x, syy += y * y;
    }
    return sxy / std::sqrt(sxx * syy);
  };
  const ResidualCorrelations& c = (*model.correlations)[2];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      EXPECT_NEAR(correlation(i, j, 0), c.lag0[i][j], 0.01) << "lag 0 [" << i << "][" << j << "]";
      EXPECT_NEAR(correlation(i, j, 1), c.lag1[i][j], 0.01) << "lag 1 [" << i << "][" << j << "]";
    }
}

// Without the temperature group the generic wet-day rule stays, and a
// generated 0.05 mm (dry in the output) takes dry-day temperatures.
TEST_F(FittedTemperaturesTest, WetFromTheOutputThreshold) {
  FittedTemperatures fitted(model);
  DayParameters t;
  fitted.updateResiduals(process, t, day, InterpolationWeight{kJuly, 6, 30}, station, kJuly, 0.05f, streams,
                         residualNormal);
  EXPECT_FLOAT_EQ(process.tmaxMeanAdj, 26.0f);
  EXPECT_FLOAT_EQ(t.tminMean, 10.0f);
  EXPECT_FLOAT_EQ(t.tmaxStdDev, 3.0f);
  StationModel radiationOnly;
  radiationOnly.radiation = model.radiation;
  FittedTemperatures partial(radiationOnly);
  partial.updateResiduals(process, t, day, InterpolationWeight{kJuly, 6, 30}, station, kJuly, 3.0f, streams,
                          residualNormal);
  // The generic rule: (w d + mean) - d with w = 0.3, d = 5.5.
  EXPECT_FLOAT_EQ(process.tmaxMeanAdj, 0.3f * 5.5f + 22.0f - 5.5f);
  EXPECT_FLOAT_EQ(t.tminMean, 11.0f);
  EXPECT_FLOAT_EQ(process.radiationMeanAdj, 12.0f);
}

// The interpolation of the two months is the daily loop's.
TEST_F(FittedTemperaturesTest, InterpolatesBetweenMonths) {
  model.tmax->dryMean[6] = 20.0f;
  FittedTemperatures fitted(model);
  DayParameters t;
  fitted.updateResiduals(process, t, day, InterpolationWeight{kJuly, 6, 10}, station, kJuly, 0.0f, streams,
                         residualNormal);
  EXPECT_FLOAT_EQ(process.tmaxMeanAdj, (26.0f * 10.0f + 20.0f * 20.0f) / 30.0f);
}

// The monthly perturbations draw from their own slot: without them, or with
// deviations of 0, the temperatures are the same bits; with them, each
// month's Tmax and Tmin move by one shift for the whole month, the shifts
// follow the autoregression and the residual draws stay as they were.
TEST_F(FittedTemperaturesTest, PerturbationsShiftWholeMonthsFromTheirOwnSlot) {
  struct Month {
    std::vector<float> tmax, tmin;
  };
  auto run = [&](const std::optional<LowFrequency>& lf, int months) {
    streams.seedStreams();
    prepareStreams(streams, rainNormal, residualNormal, 0);
    process = ResidualProcess();
    model.lowFrequency = lf;
    FittedTemperatures fitted(model);
    std::vector<Month> out;
    for (int m = 0; m < months; ++m) {
      if (fitted.perturbs()) fitted.startMonth(kJuly, streams);
      Month month;
      for (int d = 0; d < 30; ++d) {
        DayParameters t;
        fitted.updateResiduals(process, t, day, InterpolationWeight{kJuly, 6, 30}, station, kJuly, 0.0f, streams,
                               residualNormal);
        generateTemperatures(process, t, weather);
        month.tmax.push_back(weather.tmax), month.tmin.push_back(weather.tmin);
      }
      out.push_back(month);
    }
    return out;
  };
  constexpr int kMonths = 4000;
  const std::vector<Month> plain = run(std::nullopt, kMonths);
  LowFrequency zero;
  zero.persistence = {0.5f, 0.5f, 0.5f};
  const std::vector<Month> still = run(zero, kMonths);
  for (int m = 0; m < kMonths; ++m) {
    ASSERT_EQ(still[static_cast<size_t>(m)].tmax, plain[static_cast<size_t>(m)].tmax) << m;
    ASSERT_EQ(still[static_cast<size_t>(m)].tmin, plain[static_cast<size_t>(m)].tmin) << m;
  }
  LowFrequency lf = zero;
  lf.persistence = {0.6f, 0.2f, 0.0f};
  for (int m = 1; m <= 12; ++m) lf.stdDev[0][m] = 1.5f, lf.stdDev[1][m] = 0.8f;
  const std::vector<Month> moved = run(lf, kMonths);
  std::vector<double> shiftX, shiftN;
  for (int m = 0; m < kMonths; ++m) {
    const Month &a = moved[static_cast<size_t>(m)], &b = plain[static_cast<size_t>(m)];
    for (int d = 1; d < 30; ++d)  // days at dry-day means: far above the Tmin-above-Tmax rule
      ASSERT_NEAR(a.tmax[static_cast<size_t>(d)] - b.tmax[static_cast<size_t>(d)], a.tmax[0] - b.tmax[0], 1e-4) << m;
    shiftX.push_back(double(a.tmax[0] - b.tmax[0]));
    shiftN.push_back(double(a.tmin[0] - b.tmin[0]));
  }
  auto sdAndLag1 = [](const std::vector<double>& v) {
    double s = 0, ss = 0, s1 = 0;
    for (size_t i = 0; i < v.size(); ++i) {
      s += v[i], ss += v[i] * v[i];
      if (i > 0) s1 += v[i] * v[i - 1];
    }
    const double n = static_cast<double>(v.size());
    return std::pair{std::sqrt(ss / n - (s / n) * (s / n)), s1 / ss};
  };
  const auto [sdX, lagX] = sdAndLag1(shiftX);
  const auto [sdN, lagN] = sdAndLag1(shiftN);
  EXPECT_NEAR(sdX, 1.5, 0.06);
  EXPECT_NEAR(lagX, 0.6, 0.04);
  EXPECT_NEAR(sdN, 0.8, 0.03);
  EXPECT_NEAR(lagN, 0.2, 0.04);
}

}  // namespace
}  // namespace kova
