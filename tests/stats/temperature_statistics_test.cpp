#include "tools/stats/temperature_statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "tools/stats/fitted_model.h"

namespace kova::stats {
namespace {

// Two whole years: year 1 has one heat spell of 4 days and 10 frost days;
// year 2 has two hot days apart and no frost. Wet every 5th day.
ObservedSeries twoYears() {
  ObservedSeries s;
  s.source = "synthetic";
  int n = 0;
  for (Date d{2001, 1, 1}; d.year <= 2002; d = nextDate(d), ++n) {
    ObservedDay day;
    day.date = d;
    day.precipitation = n % 5 == 0 ? 4.0f : 0.0f;
    day.tmax = 20.0f, day.tmin = 5.0f;
    if (d.year == 2001 && d.month == 7 && d.day >= 10 && d.day < 14) day.tmax = 31.0f;
    if (d.year == 2002 && d.month == 7 && (d.day == 1 || d.day == 3)) day.tmax = 30.0f;
    if (d.year == 2001 && d.month == 1 && d.day <= 10) day.tmin = -1.0f;
    s.days.push_back(day);
  }
  return s;
}

TEST(TemperatureStatistics, CountsFrostHotDaysAndHeatSpellsByYear) {
  const TemperatureStatistics t = measureTemperatures(twoYears());
  ASSERT_EQ(t.frostDays.size(), 2u);
  EXPECT_EQ(t.frostDays[0], 10.0);
  EXPECT_EQ(t.frostDays[1], 0.0);
  EXPECT_EQ(t.hotDays[0], 4.0);
  EXPECT_EQ(t.hotDays[1], 2.0);
  EXPECT_EQ(t.heatSpells[0], 1.0);
  EXPECT_EQ(t.heatSpells[1], 0.0);
  EXPECT_EQ(t.longestDrySpell[0], 4);
  EXPECT_EQ(t.longestWetSpell[0], 1);
}

TEST(TemperatureStatistics, BlockPercentileOfTheObservedAmongGeneratedBlocks) {
  // The same series as both: the observed value is one of the blocks.
  const TemperatureComparison c = compareTemperatures(twoYears(), twoYears());
  for (const VariabilityRow& r : c.rows)
    if (r.quantity.rfind("SD of yearly frost days", 0) == 0) {
      EXPECT_EQ(r.blocks, 1);
      ASSERT_TRUE(r.blockPercentile);
      EXPECT_EQ(*r.blockPercentile, 0.0) << "no block lies below its own value";
      EXPECT_NEAR(*r.observed, std::sqrt(50.0), 1e-9);
    }
}

TEST(HarmonicSmooth, KeepsTwoHarmonicsAndDropsTheRest) {
  std::array<double, 12> pure{}, noisy{};
  for (int m = 0; m < 12; ++m) {
    const double a = 2.0 * std::numbers::pi * m / 12.0;
    pure[static_cast<size_t>(m)] = 10.0 + 8.0 * std::cos(a - 3.5) + 1.5 * std::sin(2.0 * a);
    noisy[static_cast<size_t>(m)] = pure[static_cast<size_t>(m)] + (m % 2 == 0 ? 0.7 : -0.7);  // the 6th harmonic
  }
  const std::array<double, 12> smoothed = harmonicSmooth(noisy, 2);
  for (size_t m = 0; m < 12; ++m) EXPECT_NEAR(smoothed[m], pure[m], 1e-9) << m;
}

TEST(GenericCorrelations, AreTheGenericProcessStationaryMoments) {
  const ResidualCorrelations c = genericCorrelations();
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(c.lag0[i][i], 1.0f);
  EXPECT_NEAR(c.lag0[0][1], c.lag0[1][0], 1e-6);
  EXPECT_GT(c.lag1[0][0], 0.5f);  // Tmax persists, as A[0][0] = 0.594 makes it
}

}  // namespace
}  // namespace kova::stats
