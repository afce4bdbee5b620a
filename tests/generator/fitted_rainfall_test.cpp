#include "generator/fitted_rainfall.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <boost/math/special_functions/gamma.hpp>
#include <cmath>
#include <vector>

#include "generator/daily_loop.h"

namespace kova {
namespace {

TEST(GammaKernel, AgreesWithBoost) {
  struct Case {
    double shape, p;
  } cases[] = {{0.3, 0.01}, {0.3, 0.5}, {0.3, 0.999}, {0.8, 0.2}, {1.0, 0.63}, {2.5, 0.05}, {2.5, 0.95}, {12.0, 0.5}};
  for (const Case& c : cases) {
    const double x = gammaPInverse(c.shape, c.p);
    EXPECT_NEAR(x, boost::math::gamma_p_inv(c.shape, c.p), 1e-9 * std::max(1.0, x)) << c.shape << " " << c.p;
    EXPECT_NEAR(regularizedGammaP(c.shape, x), c.p, 1e-12) << c.shape << " " << c.p;
  }
  EXPECT_EQ(gammaPInverse(0.8, 0.0), 0.0);
}

RainfallAmounts gammaPareto() {
  RainfallAmounts a;
  a.distribution = AmountDistribution::kGammaPareto;
  a.shape = 0.8f, a.scale = 1.2f, a.threshold = 2.5f, a.tailShare = 0.1f, a.tailScale = 1.1f, a.tailShape = 0.2f;
  return a;
}

TEST(GammaParetoDraw, InvertsTheWholeDistribution) {
  const RainfallAmounts a = gammaPareto();
  // At the body's share the draw reaches the threshold; above it, the GPD quantile.
  EXPECT_NEAR(gammaParetoDraw(a, 0.9f - 1e-6f), 2.5f, 1e-3f);
  const double q = 0.9;  // of the tail: u = 0.9 + 0.1 * 0.9 = 0.99
  const double excess = 1.1 / 0.2 * (std::pow(1.0 - q, -0.2) - 1.0);
  EXPECT_NEAR(gammaParetoDraw(a, 0.99f), 2.5 + excess, 1e-4);
  // Below: the gamma cut at the threshold, by inversion.
  const double cut = boost::math::gamma_p(0.8, 2.5 / 1.2);
  EXPECT_NEAR(gammaParetoDraw(a, 0.45f), 1.2 * boost::math::gamma_p_inv(0.8, 0.5 * cut), 1e-5);
}

// The draws' mean is the distribution's: on a grid of uniforms (a
// quadrature of the inverse distribution function).
TEST(AmountDraws, MeanOfTheDrawsIsTheDistributionsMean) {
  const RainfallAmounts g = gammaPareto();
  RainfallAmounts m;
  m.weight = 0.3f, m.smallMean = 0.25f, m.largeMean = 1.6f;
  const int n = 200000;
  double sg = 0, sm = 0;
  for (int i = 0; i < n; ++i) {
    const float u = (static_cast<float>(i) + 0.5f) / static_cast<float>(n);
    sg += double(gammaParetoDraw(g, u));
  }
  // The component and the amount on a grid of pairs.
  const int side = 1000;
  for (int i = 0; i < side; ++i)
    for (int j = 0; j < side; ++j)
      sm += double(mixedExponentialDraw(m, (static_cast<float>(i) + 0.5f) / static_cast<float>(side),
                                        (static_cast<float>(j) + 0.5f) / static_cast<float>(side)));
  EXPECT_NEAR(sg / n, amountsMean(g), 0.01 * amountsMean(g));
  EXPECT_NEAR(sm / (side * side), amountsMean(m), 0.01 * amountsMean(m));
  EXPECT_NEAR(amountsMean(m), 0.3 * 0.25 + 0.7 * 1.6, 1e-7);
}

// The one-number form a network station uses: the mixed exponential's
// quantile inverts its distribution function, rises with u and, over a grid
// of u, has the distribution's mean; the gamma body with its tail is its
// own draw.
TEST(AmountQuantiles, InvertTheDistributionAndKeepItsMean) {
  RainfallAmounts m;
  m.distribution = AmountDistribution::kMixedExponential;
  m.weight = 0.3f, m.smallMean = 0.25f, m.largeMean = 1.6f;
  auto cdf = [&](double x) { return 0.3 * -std::expm1(-x / 0.25) + 0.7 * -std::expm1(-x / 1.6); };
  float previous = 0.0f;
  for (float u : {1e-6f, 0.01f, 0.25f, 0.5f, 0.9f, 0.999f, 1.0f}) {
    const float x = mixedExponentialQuantile(m, u);
    EXPECT_GT(x, previous) << u;
    if (u < 1.0f) {
      EXPECT_NEAR(cdf(double(x)), double(u), 1e-6) << u;
    }
    previous = x;
  }
  const int n = 200000;
  double sum = 0;
  for (int i = 0; i < n; ++i) sum += double(mixedExponentialQuantile(m, (static_cast<float>(i) + 0.5f) / n));
  EXPECT_NEAR(sum / n, amountsMean(m), 0.01 * amountsMean(m));

  StationParameters station;
  for (int month = 1; month <= 12; ++month) station.PRCP[month] = 60.0f, station.DAYP[month] = 9.99f;
  StationRainfallModel model;
  for (RainfallAmounts& a : model.seasons) a = gammaPareto();
  const FittedRainfall rainfall(model, station);
  const InterpolationWeight weight{7, 6, 15};
  DailyWeather low, high;
  rainfall.wetDayAmountOf(weight, 7, 0.2f, low);
  rainfall.wetDayAmountOf(weight, 7, 0.8f, high);
  EXPECT_LT(low.precipitation, high.precipitation);
  EXPECT_EQ(high.wetState, WetState::kWet);
}

TEST(FittedRainfall, KeepsTheMonthsMeanAndStaysWet) {
  StationParameters station;
  for (int month = 1; month <= 12; ++month) station.PRCP[month] = 60.0f, station.DAYP[month] = 9.99f;  // 6 mm a wet day
  StationRainfallModel model;
  for (RainfallAmounts& a : model.seasons) a = gammaPareto();
  const FittedRainfall rainfall(model, station);
  RandomStreams streams;
  streams.seedStreams();
  streams.resetSlots();
  DailyWeather weather;
  const InterpolationWeight weight{7, 6, 15};
  double sum = 0, least = 1e9;
  const int n = 100000;
  for (int i = 0; i < n; ++i) {
    rainfall.wetDayAmount(weight, 7, streams, weather);
    sum += double(weather.precipitation);
    least = std::min(least, double(weather.precipitation));
    ASSERT_EQ(weather.wetState, WetState::kWet);
  }
  EXPECT_NEAR(sum / n, 6.0, 0.1);
  EXPECT_GE(least, 0.1);
}

// One uniform a wet day for the gamma body and tail, two for the mixed
// exponential, none of any other slot: within the rain-amount budget.
TEST(FittedRainfall, DrawsOnlyTheRainAmountSlotWithinItsBudget) {
  StationParameters station;
  for (int month = 1; month <= 12; ++month) station.PRCP[month] = 60.0f, station.DAYP[month] = 10.0f;
  for (const bool mixed : {false, true}) {
    StationRainfallModel model;
    for (RainfallAmounts& a : model.seasons) {
      a = gammaPareto();
      if (mixed) a.distribution = AmountDistribution::kMixedExponential, a.weight = 0.3f, a.smallMean = 0.2f,
                 a.largeMean = 1.5f;
    }
    const FittedRainfall rainfall(model, station);
    RandomStreams drawn, expected;
    for (RandomStreams* s : {&drawn, &expected}) s->seedStreams(), s->resetSlots();
    DailyWeather weather;
    rainfall.wetDayAmount(InterpolationWeight{1, 12, 0}, 1, drawn, weather);
    for (int k = 0; k < (mixed ? 2 : 1); ++k) expected.nextUniform(RandomStreams::kRainAmountSlot);
    for (int stream = 1; stream <= 10; ++stream) EXPECT_EQ(drawn.seed(stream), expected.seed(stream)) << stream;
  }
}

}  // namespace
}  // namespace kova
