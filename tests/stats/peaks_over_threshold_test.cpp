#include "tools/stats/analysis/peaks_over_threshold.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace kova::stats {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(PeaksOverThreshold, ReturnLevelOfColesDailyRainfall) {
  // Coles (2001), section 4.4.1: daily rainfall at a site in south-west
  // England, 1914-1962, 17,531 days, 152 above u = 30 mm; sigma 7.44 (se
  // 0.958), xi 0.184 (se 0.101), their covariance -0.0655; the 100-year
  // level 106.3 mm, 95% interval [65.0, 147.6] by the delta method. The
  // book's rate is of exceedances (no declustering): 152 over 17,531/365
  // years.
  PeaksOverThreshold fit;
  fit.threshold = 30.0;
  fit.years = 17531.0 / 365.0;
  fit.rate = 152.0 / fit.years;
  fit.excesses.scale = 7.44;
  fit.excesses.shape = 0.184;
  fit.excesses.covariance = {{0.9188, -0.0655}, {-0.0655, 0.0102}};
  const ReturnLevel r = peaksReturnLevel(fit, 100.0, 0.95);
  EXPECT_NEAR(r.level, 106.3, 0.3);
  ASSERT_TRUE(r.lower && r.upper);
  // The book's estimates are printed to three digits, its interval from
  // the unrounded ones: within a millimetre of a 41 mm half-width.
  EXPECT_NEAR(*r.lower, 65.0, 1.0);
  EXPECT_NEAR(*r.upper, 147.6, 1.0);
  // The exponential limit, xi = 0: u + sigma log(years rate).
  EXPECT_NEAR(peaksLevel(30.0, 3.0, 7.0, 0.0, 20.0), 30.0 + 7.0 * std::log(60.0), 1e-9);
  fit.excesses.covariance.clear();
  EXPECT_FALSE(peaksReturnLevel(fit, 100.0, 0.95).lower);
}

TEST(PeaksOverThreshold, ClustersEndAfterTheRunLength) {
  const std::vector<double> v = {5, 1, 6, 0, 0, 7, kNaN, 2, 8, 9, 0};
  struct Case {
    int runLength;
    std::vector<double> peaks;
  } cases[] = {{1, {5, 6, 7, 9}}, {2, {6, 7, 9}}, {3, {9}}};
  for (const Case& c : cases) EXPECT_EQ(clusterPeaks(v, 4.0, c.runLength), c.peaks) << c.runLength;
  EXPECT_TRUE(clusterPeaks(v, 9.0, 1).empty());
}

TEST(PeaksOverThreshold, RunningTotalsBreakAtMissingDaysAndGaps) {
  ObservedSeries s;
  const float p[] = {1, 2, 3, -1, 4, 5, 6};  // -1: missing
  Date d{2001, 1, 1};
  for (float v : p) {
    ObservedDay day;
    day.date = d;
    if (v >= 0.0f) day.precipitation = v;
    s.days.push_back(day);
    d = nextDate(d);
  }
  s.days.back().date = nextDate(s.days.back().date);  // a day left out before the last
  const std::vector<double> t = runningTotals(s, 2);
  ASSERT_EQ(t.size(), 7u);
  const double expected[] = {kNaN, 3, 5, kNaN, kNaN, 9, kNaN};
  for (size_t i = 0; i < t.size(); ++i)
    if (std::isnan(expected[i])) EXPECT_TRUE(std::isnan(t[i])) << i;
    else EXPECT_EQ(t[i], expected[i]) << i;
}

// Days of a synthetic climate with known tail: on a day with an event
// (probability rate / 365.25) a GPD excess over u, else a value below u;
// events are isolated, so that every cluster is one event.
std::vector<double> synthetic(double u, double sigma, double xi, double rate, int years, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  std::vector<double> days;
  const int n = static_cast<int>(years * 365.25);
  for (int i = 0; i < n; ++i) {
    const bool event = uniform(rng) < rate / 365.25 && (days.empty() || days.back() <= u);
    days.push_back(event ? u + gpdQuantile(sigma, xi, uniform(rng)) : u * uniform(rng));
  }
  return days;
}

TEST(PeaksOverThreshold, RecoversAKnownTailAndItsReturnLevel) {
  struct Case {
    double sigma, xi, rate;
    int years;
  } cases[] = {{8.0, 0.15, 6.0, 100}, {5.0, -0.1, 4.0, 200}, {10.0, 0.0, 5.0, 60}};
  unsigned seed = 3;
  for (const Case& c : cases) {
    const std::vector<double> days = synthetic(25.0, c.sigma, c.xi, c.rate, c.years, seed++);
    const std::optional<PeaksOverThreshold> fit = fitPeaksOverThresholdAt(days, 1, 25.0);
    ASSERT_TRUE(fit);
    ASSERT_EQ(fit->excesses.covariance.size(), 2u);
    EXPECT_NEAR(fit->excesses.scale, c.sigma, 3.0 * std::sqrt(fit->excesses.covariance[0][0])) << c.sigma;
    EXPECT_NEAR(fit->excesses.shape, c.xi, 3.0 * std::sqrt(fit->excesses.covariance[1][1])) << c.xi;
    EXPECT_NEAR(fit->rate, c.rate, 3.0 * std::sqrt(c.rate / fit->years)) << c.rate;
    // The true 20-year level inside the 99.7% interval.
    const double truth = peaksLevel(25.0, c.rate, c.sigma, c.xi, 20.0);
    for (const ReturnLevel& r : {peaksReturnLevel(*fit, 20.0, 0.997), peaksProfileReturnLevel(*fit, 20.0, 0.997)}) {
      ASSERT_TRUE(r.lower && r.upper);
      EXPECT_LE(*r.lower, truth) << c.sigma;
      EXPECT_GE(*r.upper, truth) << c.sigma;
    }
  }
}

TEST(PeaksOverThreshold, ProfileIntervalIsTheDeltaOneForManyPeaksAndSkewedForFew) {
  struct Case {
    int years;
    bool skewed;
  } cases[] = {{400, false}, {4, true}};
  for (const Case& c : cases) {
    const std::vector<double> days = synthetic(25.0, 8.0, 0.1, 5.0, c.years, 5);
    const std::optional<PeaksOverThreshold> fit = fitPeaksOverThresholdAt(days, 1, 25.0);
    ASSERT_TRUE(fit);
    const ReturnLevel delta = peaksReturnLevel(*fit, 20.0, 0.90);
    const ReturnLevel profile = peaksProfileReturnLevel(*fit, 20.0, 0.90);
    ASSERT_TRUE(delta.lower && profile.lower && profile.upper) << c.years;
    EXPECT_EQ(profile.level, delta.level);
    EXPECT_GE(*profile.lower, 25.0);
    const double halfWidth = *delta.upper - delta.level;
    if (c.skewed) {
      // A few peaks leave the tail's shape open upward, not downward.
      EXPECT_GT(*profile.upper - profile.level, 1.2 * (profile.level - *profile.lower)) << c.years;
    } else {
      // As wide, shifted up by a tenth of its half-width at this shape.
      EXPECT_NEAR(*profile.upper - *profile.lower, *delta.upper - *delta.lower, 0.05 * halfWidth);
      EXPECT_NEAR(*profile.lower, *delta.lower, 0.15 * halfWidth);
      EXPECT_NEAR(*profile.upper, *delta.upper, 0.15 * halfWidth);
    }
  }
}

TEST(PeaksOverThreshold, ProfileIntervalOfFourYearsHoldsTheTrueLevelNearlyAsOftenAsItSays) {
  // Four years of independent days, wet with probability 0.4, exponential
  // amounts of mean 6 mm: the 20-year level solves 20 365.25 0.4
  // exp(-(x - 0.1) / 6) = 1. Twenty peaks; the profile's 90% holds it
  // about 86% of the time (300 samples, docs/kova-stats.md), the delta
  // method's about 77%.
  const double truth = 0.1 + 6.0 * std::log(20.0 * 365.25 * 0.4);
  int inside = 0, samples = 0;
  for (unsigned seed = 1; seed <= 100; ++seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<double> days;
    for (int i = 0; i < 4 * 365; ++i) days.push_back(u(rng) < 0.4 ? 0.1 - 6.0 * std::log(1.0 - u(rng)) : 0.0);
    const std::optional<PeaksOverThreshold> fit = fitPeaksOverThreshold(days, 1, 5.0);
    ASSERT_TRUE(fit) << seed;
    const ReturnLevel r = peaksProfileReturnLevel(*fit, 20.0, 0.90);
    ++samples;
    inside += r.lower && *r.lower <= truth && (!r.upper || *r.upper >= truth) ? 1 : 0;
  }
  EXPECT_GE(inside, 78) << samples;
  EXPECT_LE(inside, 97) << samples;
}

TEST(PeaksOverThreshold, ThresholdGivesAtMostTheAskedPeaksAYear) {
  const std::vector<double> days = synthetic(25.0, 8.0, 0.1, 6.0, 40, 21);
  const std::optional<PeaksOverThreshold> fit = fitPeaksOverThreshold(days, 1, 5.0);
  ASSERT_TRUE(fit);
  EXPECT_LE(fit->rate, 5.0);
  EXPECT_GT(fit->rate, 4.5);  // one distinct value lower would give more than 5
  EXPECT_GT(fit->threshold, 25.0);
  for (double p : fit->peaks) EXPECT_GT(p, fit->threshold);
  // Too short for 10 peaks, or no values at all.
  EXPECT_FALSE(fitPeaksOverThreshold(std::vector<double>(days.begin(), days.begin() + 365), 1, 5.0));
  EXPECT_FALSE(fitPeaksOverThreshold(std::vector<double>(100, kNaN), 1, 5.0));
}

}  // namespace
}  // namespace kova::stats
