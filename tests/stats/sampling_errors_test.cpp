#include "tools/stats/analysis/sampling_errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <random>

namespace kova::stats {
namespace {

struct RatioCase {
  const char* what;
  std::vector<double> a, b;
  double expected;
};

// With unit denominators the ratio's error is that of the mean of the
// yearly values, s / sqrt(k); below two blocks there is none.
TEST(RatioStandardError, OfMeansAndRatios) {
  const RatioCase cases[] = {
      {"mean of 1..4: s = 1.291, / 2", {1, 2, 3, 4}, {1, 1, 1, 1}, std::sqrt(5.0 / 3.0) / 2.0},
      {"a constant ratio has none", {2, 4, 6}, {1, 2, 3}, 0.0},
      // R = 6/6 = 1; residuals 1, -1, 0: sqrt(3/2 * 2) / 6.
      {"ratio of sums", {2, 1, 3}, {1, 2, 3}, std::sqrt(3.0) / 6.0},
      {"one block", {5}, {1}, 0.0},
      {"no denominator", {1, 2}, {0, 0}, 0.0},
  };
  for (const RatioCase& c : cases) EXPECT_NEAR(ratioStandardError(c.a, c.b), c.expected, 1e-12) << c.what;
}

std::array<double, 12> cycle(double amplitude) {
  std::array<double, 12> x{};
  for (size_t m = 0; m < 12; ++m) x[m] = 10.0 + amplitude * std::cos(2.0 * std::numbers::pi * m / 12.0);
  return x;
}

// A cycle with month-to-month departures far beyond its errors keeps them;
// departures its errors explain go to the smooth cycle.
TEST(ShrunkTowardHarmonics, KeepsWhatTheErrorsCannotExplain) {
  std::mt19937 random(7);
  std::normal_distribution<double> noise(0.0, 1.0);
  std::array<double, 12> noisy = cycle(5.0), real = cycle(5.0), small{}, large{};
  for (size_t m = 0; m < 12; ++m) {
    noisy[m] += 0.5 * noise(random);
    real[m] += (m % 3 == 0 ? 2.0 : -1.0);  // a third harmonic: not in the smooth
    small.at(m) = 0.01, large.at(m) = 0.5;
  }
  const std::array<double, 12> kept = shrunkTowardHarmonics(real, small, 2);
  const std::array<double, 12> shrunk = shrunkTowardHarmonics(noisy, large, 2);
  const std::array<double, 12> truth = cycle(5.0);
  double keptMiss = 0, rawMiss = 0, shrunkMiss = 0;
  for (size_t m = 0; m < 12; ++m) {
    keptMiss = std::max(keptMiss, std::fabs(kept[m] - real[m]));
    rawMiss += (noisy[m] - truth[m]) * (noisy[m] - truth[m]);
    shrunkMiss += (shrunk[m] - truth[m]) * (shrunk[m] - truth[m]);
  }
  EXPECT_LT(keptMiss, 0.01);
  EXPECT_LT(shrunkMiss, 0.5 * rawMiss) << shrunkMiss << " against " << rawMiss;
}

struct TranslationCase {
  const char* what;
  double estimate, observed, error, limit, expected;
};

// A shrunk estimate moves at most `limit` errors from its observation, in
// either direction; within that it is left as it is.
TEST(LimitedTranslation, MovesAtMostTheLimitInErrors) {
  const TranslationCase cases[] = {
      {"above the bound", 19.0, 16.5, 2.0, 0.75, 18.0},
      {"below the bound", 7.0, 9.25, 2.0, 1.0, 7.25},
      {"within the bound", 17.0, 16.5, 2.0, 0.75, 17.0},
      {"on the bound", 18.0, 16.5, 2.0, 0.75, 18.0},
      {"no error: the observation", 12.0, 10.0, 0.0, 0.75, 10.0},
      {"no error, no move", 10.0, 10.0, 0.0, 0.75, 10.0},
      {"a negative error counts by its size", 5.0, 0.0, -2.0, 1.0, 2.0},
  };
  for (const TranslationCase& c : cases)
    EXPECT_DOUBLE_EQ(limitedTranslation(c.estimate, c.observed, c.error, c.limit), c.expected) << c.what;
}

// A month far from the cycle through its neighbours (June's wet fraction
// 0.8 against 0.5): the empirical Bayes estimate takes it most of the way
// to the cycle, the target keeps it within the limit; a month of no error
// keeps its value.
TEST(ShrunkTargets, StayWithinTheLimitOfTheirObservations) {
  constexpr double kLimit = kTranslationLimit;
  constexpr std::array<double, 12> kDays = {31, 28.25, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  MonthlySummary observed;
  StatisticErrors e;
  std::array<double, 12> fraction{}, fractionError{};
  for (int m = 1; m <= 12; ++m) {
    const size_t k = static_cast<size_t>(m - 1);
    fraction[k] = m == 6 ? 0.8 : 0.5, fractionError[k] = 0.1;
    observed.DAYP[m] = static_cast<float>(fraction[k] * kDays[k]);
    observed.PWW[m] = 0.6f;
    observed.TMX[m] = m == 1 ? 14.0f : 10.0f;
    e.wetDays[k] = 0.1 * kDays[k], e.pww[k] = 0.05, e.tmx[k] = m == 1 ? 0.0 : 1.0;
  }
  const double june = static_cast<double>(*observed.DAYP[6]);
  ASSERT_LT(shrunkTowardHarmonics(fraction, fractionError, 2)[5] * 30.0, june - kLimit * e.wetDays[5] - 1.0)
      << "the case needs a June shrunk past the limit";
  const MonthlySummary t = shrunkTargets(observed, e, 2);
  EXPECT_NEAR(static_cast<double>(*t.DAYP[6]), june - kLimit * e.wetDays[5], 1e-4);
  for (int m = 1; m <= 12; ++m) {
    const size_t k = static_cast<size_t>(m - 1);
    EXPECT_LE(std::fabs(static_cast<double>(*t.DAYP[m] - *observed.DAYP[m])), kLimit * e.wetDays[k] + 1e-4) << m;
    EXPECT_LE(std::fabs(static_cast<double>(*t.TMX[m] - *observed.TMX[m])), kLimit * e.tmx[k] + 1e-5) << m;
  }
  EXPECT_EQ(*t.TMX[1], 14.0f);
  // The calibration may leave what the move leaves of the limit: nothing
  // for June, the whole limit for a month that did not move.
  const StatisticErrors allowed = calibrationAllowance(observed, t, e);
  EXPECT_NEAR(allowed.wetDays[5], 0.0, 1e-4);
  for (int m = 1; m <= 12; ++m) {
    const size_t k = static_cast<size_t>(m - 1);
    const double moved = std::fabs(static_cast<double>(*t.DAYP[m] - *observed.DAYP[m]));
    EXPECT_NEAR(allowed.wetDays[k], std::max(0.0, kLimit * e.wetDays[k] - moved), 1e-9) << m;
  }
  EXPECT_DOUBLE_EQ(allowed.tmx[0], 0.0);
  EXPECT_DOUBLE_EQ(allowed.precipitation[0], 0.0);  // no error given, none allowed
}

// The errors come from the years: a month that is the same every year has
// none, one whose years differ has the error of their mean.
TEST(StatisticErrors, FromTheSpreadOfTheYears) {
  ObservedSeries s;
  s.source = "test";
  for (int year = 2001; year <= 2004; ++year)
    for (Date d{year, 1, 1}; d.year == year; d = nextDate(d)) {
      ObservedDay day;
      day.date = d;
      day.tmax = d.month == 7 ? static_cast<float>(20 + (year - 2001)) : 10.0f;  // July 20, 21, 22, 23
      day.tmin = 0.0f;
      day.precipitation = d.day % 2 == 0 ? 1.0f : 0.0f;
      s.days.push_back(day);
    }
  const StatisticErrors e = yearlyErrors(s);
  EXPECT_EQ(e.years[6], 4);
  EXPECT_NEAR(e.tmx[6], std::sqrt(5.0 / 3.0) / 2.0, 1e-9);
  EXPECT_NEAR(e.tmx[0], 0.0, 1e-12);
  EXPECT_NEAR(e.sdmx[0], 0.0, 1e-12);
  // July's days are 20 in one year and 23 in another: the pooled deviation
  // is the spread between years, known to about the error of a 4-year SD.
  EXPECT_GT(e.sdmx[6], 0.05);
  EXPECT_NEAR(e.wetDays[0], 0.0, 1e-9);  // every January the same 15 wet days
  EXPECT_NEAR(e.pww[0], 0.0, 1e-12);     // never wet after wet
  // Moderated, January's four identical years borrow from July's spread:
  // d0 s0^2 / (d0 + 3) with s0^2 July's 4 SE^2 over the 12 months.
  const StatisticErrors moderated = observedErrors(s);
  const double pooled = 4.0 * e.tmx[6] * e.tmx[6] / 12.0;
  EXPECT_NEAR(moderated.tmx[0], std::sqrt(kPriorFreedom * pooled / (kPriorFreedom + 3.0) / 4.0), 1e-9);
  EXPECT_GT(moderated.sdmx[0], 0.0);
  EXPECT_LT(moderated.tmx[6], e.tmx[6]);
  EXPECT_EQ(moderated.priorFreedom, kPriorFreedom);
  // Every day the same wet or dry: no binomial error to pool in, none given.
  EXPECT_NEAR(moderated.pww[0], 0.0, 1e-12);
}

struct ModerationCase {
  const char* what;
  int years;          // every month's
  double others;      // the other eleven months' error
  double error;       // the month's own
  double low, high;   // its moderated error, as a multiple of its own (or absolute when it has none)
};

// Units of 1: the months' errors alike on their own scale. A month with a
// spread far below the others' gets most of the way to theirs with a short
// record and keeps its own with a long one.
TEST(ModeratedErrors, PoolTheMonthsByTheirFreedom) {
  const ModerationCase cases[] = {
      // (3 * 1 + 3 * 0.09) / 6 with the pool of (11 + 0.09) / 12: about 0.7.
      {"4 years, a month a third of the others", 4, 1.0, 0.3, 2.0, 2.6},
      {"4 years, alike: unchanged", 4, 1.0, 1.0, 0.999999, 1.000001},
      {"4 years, a month three times the others", 4, 1.0, 3.0, 0.6, 0.8},
      // (3 * 0.9575 + 29 * 0.49) / 32: 4% up; 1.4 times the others: 2% down.
      {"30 years, a month 0.7 of the others", 30, 1.0, 0.7, 1.0, 1.05},
      {"30 years, a month 1.4 times the others", 30, 1.0, 1.4, 0.97, 1.0},
      {"4 years, a month of no spread (absolute)", 4, 1.0, 0.0, 0.6, 0.75},
      {"1 year: no error, none made", 1, 0.0, 0.0, 0.0, 0.0},
  };
  std::array<double, 12> units{};
  units.fill(1.0);
  for (const ModerationCase& c : cases) {
    std::array<double, 12> errors{};
    errors.fill(c.others);
    errors[1] = c.error;
    std::array<int, 12> years{};
    years.fill(c.years);
    const std::array<double, 12> out = moderatedErrors(errors, units, years, kPriorFreedom);
    const double ratio = c.error > 0.0 ? out[1] / c.error : out[1];
    EXPECT_GE(ratio, c.low) << c.what << ": " << out[1];
    EXPECT_LE(ratio, c.high) << c.what << ": " << out[1];
  }
}

// Units put the months on the scale where they are alike: a month of twice
// the unit and twice the error is the pool's and stays as it is; a month
// without a unit (never wet: no binomial error) or without a second year
// keeps its own and adds nothing to the pool.
TEST(ModeratedErrors, OnTheScaleOfTheirUnits) {
  std::array<double, 12> errors{}, units{};
  std::array<int, 12> years{};
  errors.fill(1.0), units.fill(1.0), years.fill(4);
  errors[3] = 2.0, units[3] = 2.0;
  errors[6] = 0.0, units[6] = 0.0;  // a July that is never wet
  errors[9] = 0.0, years[9] = 1;    // October from one year
  const std::array<double, 12> out = moderatedErrors(errors, units, years, kPriorFreedom);
  EXPECT_NEAR(out[3], 2.0, 1e-12);
  EXPECT_NEAR(out[0], 1.0, 1e-12);
  EXPECT_DOUBLE_EQ(out[6], 0.0);
  EXPECT_DOUBLE_EQ(out[9], 0.0);
}

}  // namespace
}  // namespace kova::stats
