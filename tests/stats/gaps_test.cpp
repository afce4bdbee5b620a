// Gaps in an observed series must not bias what derive, init and compare
// take from it: a synthetic first-order chain whose spell lengths are known,
// with values removed at random and a block of rows taken out, gives the
// statistics of the whole series back within their sampling errors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

#include "tools/stats/analysis/monthly_summary.h"
#include "tools/stats/analysis/spells.h"
#include "tools/stats/analysis/validation.h"

namespace kova::stats {
namespace {

constexpr double kWetAfterDry = 0.3;  // P(wet | dry)
constexpr double kWetAfterWet = 0.6;  // P(wet | wet)
constexpr int kYears = 100;

// Uniform in [0, 1) from the top 24 bits of the engine: the same numbers
// with every standard library.
class Uniform {
 public:
  explicit Uniform(std::uint32_t seed) : engine_(seed) {}
  double operator()() { return static_cast<double>(engine_() >> 8) / 16777216.0; }
  double normal() {
    const double u = 1.0 - (*this)(), v = (*this)();
    return std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * v);
  }

 private:
  std::mt19937 engine_;
};

// The chain's days from 1901 on: exponential wet-day amounts above the
// threshold, temperatures with a seasonal cycle.
ObservedSeries markovSeries() {
  ObservedSeries s;
  s.source = "chain";
  Uniform u(19);
  bool wet = false;
  for (Date d{1901, 1, 1}; d.year < 1901 + kYears; d = nextDate(d)) {
    wet = u() < (wet ? kWetAfterWet : kWetAfterDry);
    ObservedDay day;
    day.date = d;
    day.precipitation = wet ? static_cast<float>(0.1 - 5.0 * std::log(1.0 - u())) : 0.0f;
    const double season = std::sin(6.283185307179586 * (d.month - 4) / 12.0);
    day.tmax = static_cast<float>(15.0 + 10.0 * season + 3.0 * u.normal());
    day.tmin = *day.tmax - static_cast<float>(8.0 + std::fabs(u.normal()));
    s.days.push_back(day);
  }
  return s;
}

// The series with each value blank at random with probability `fraction`
// and 60 days of rows taken out.
ObservedSeries withGaps(const ObservedSeries& full, double fraction, std::uint32_t seed) {
  ObservedSeries s = full;
  Uniform u(seed);
  for (ObservedDay& d : s.days)
    for (MaybeFloat* v : {&d.precipitation, &d.tmax, &d.tmin})
      if (u() < fraction) v->reset();
  const auto from = s.days.begin() + static_cast<std::ptrdiff_t>(s.days.size() / 3);
  s.days.erase(from, from + 60);
  return s;
}

// Standard errors of what a length distribution gives.
struct SpellErrors {
  double mean, deviation;
};
SpellErrors spellErrors(const SpellDistribution& d) {
  const SpellStatistics st = summarizeSpells(d);
  double m4 = 0.0;
  for (int L = 1; L <= d.longest(); ++L) m4 += d.probability[static_cast<size_t>(L)] * std::pow(L - st.mean, 4);
  const double n = static_cast<double>(d.complete());
  const double variance = *st.standardDeviation * *st.standardDeviation;
  return {std::sqrt(variance / n), std::sqrt((m4 - variance * variance) / n) / (2.0 * std::sqrt(variance))};
}

TEST(MarkovChainSpells, KnownMeanLengthsAndGeometricDistribution) {
  const ObservedSeries s = markovSeries();
  const double wetMean = 1.0 / (1.0 - kWetAfterWet), dryMean = 1.0 / kWetAfterDry;
  const SpellLengths chain = meanSpellLengths(s);
  const SpellSet set = findSpells(s);
  for (const auto& [wet, expected, fromChain] : {std::tuple{true, wetMean, chain.wet}, {false, dryMean, chain.dry}}) {
    const SpellDistribution d = spellDistribution(set, wet, kWholeYear);
    const SpellStatistics st = summarizeSpells(d);
    // Geometric lengths: sd sqrt(1 - p) / p, p the chance a spell ends on a day.
    const double end = 1.0 / expected, sd = std::sqrt(1.0 - end) / end;
    const double se = sd / std::sqrt(static_cast<double>(d.complete()));
    EXPECT_NEAR(st.mean, expected, 3.0 * se) << wet;
    EXPECT_NEAR(fromChain, expected, 3.0 * se) << wet;
    ASSERT_TRUE(st.standardDeviation);
    EXPECT_NEAR(*st.standardDeviation, sd, 0.05 * sd) << wet;
    EXPECT_NEAR(d.probability[1], end, 3.0 * std::sqrt(end * (1.0 - end) / static_cast<double>(d.complete()))) << wet;
  }
}

TEST(MarkovChainSpells, GapsMoveNoStatisticBeyondItsSamplingError) {
  const ObservedSeries full = markovSeries();
  const ValidationResults reference = validateSeries(full, full);
  const MonthlySummary whole = summarizeMonthly(full);
  for (const double fraction : {0.05, 0.10, 0.20}) {
    SCOPED_TRACE(fraction);
    const ObservedSeries gappy = withGaps(full, fraction, 7u + static_cast<std::uint32_t>(100 * fraction));
    // compare: spells by season, censored spells taken in.
    const ValidationResults v = validateSeries(gappy, full);
    EXPECT_GT(v.observedSpellsCensored, 0);
    for (int wet = 0; wet <= 1; ++wet)
      for (int p = 0; p < kPeriods; ++p) {
        SCOPED_TRACE(std::string(wet ? "wet " : "dry ") + periodName(p));
        const SpellComparison& c = v.spells[static_cast<size_t>(wet)][static_cast<size_t>(p)];
        const SpellComparison& r = reference.spells[static_cast<size_t>(wet)][static_cast<size_t>(p)];
        const SpellErrors e = spellErrors(c.observedLengths);
        EXPECT_NEAR(c.observed.mean, r.observed.mean, 3.0 * e.mean);
        EXPECT_NEAR(*c.observed.standardDeviation, *r.observed.standardDeviation, 3.0 * e.deviation);
        const double n = static_cast<double>(c.observedLengths.complete());
        // One-day spells, and those of five days or more.
        for (const auto& [seen, expected] : {std::pair{c.observedLengths.probability[1], r.observedLengths.probability[1]},
                                             {c.observedLengths.atLeast(5), r.observedLengths.atLeast(5)}})
          EXPECT_NEAR(seen, expected, 3.0 * std::sqrt(expected * (1.0 - expected) / n));
        ASSERT_TRUE(c.ks);
        EXPECT_GT(c.ks->pValue, 0.05);
      }
    // init: mean lengths from the transitions, pairs with a missing day skipped.
    const SpellLengths a = meanSpellLengths(gappy), b = meanSpellLengths(full);
    for (const auto& [mean, expected, pairs] :
         {std::tuple{a.wet, b.wet, a.fromWet}, std::tuple{a.dry, b.dry, a.fromDry}}) {
      // The mean is 1 / P(end), P(end) a proportion of the pairs.
      const double pEnd = 1.0 / expected;
      EXPECT_NEAR(mean, expected, 3.0 * std::sqrt(pEnd * (1.0 - pEnd) / static_cast<double>(pairs)) / (pEnd * pEnd));
    }
    // derive: monthly statistics over the observed days.
    const MonthlySummary m = summarizeMonthly(gappy);
    for (int month = 1; month <= 12; ++month) {
      SCOPED_TRACE(monthName(month));
      const double days = static_cast<double>(daysInMonth(2001, month)) * kYears * (1.0 - fraction);
      const double wetFraction = static_cast<double>(*whole.DAYP[month]) / daysInMonth(2001, month);
      // Wet days are correlated from day to day: the chain's variance
      // factor (1 + r) / (1 - r), r = P(wet | wet) - P(wet | dry).
      const double r = kWetAfterWet - kWetAfterDry, persistence = std::sqrt((1.0 + r) / (1.0 - r));
      EXPECT_NEAR(*m.DAYP[month] / daysInMonth(2001, month), wetFraction,
                  3.0 * persistence * std::sqrt(wetFraction * (1.0 - wetFraction) / days));
      const double q = static_cast<double>(*whole.PWW[month]), pd = static_cast<double>(*whole.PWD[month]);
      EXPECT_NEAR(*m.PWW[month], q, 3.0 * std::sqrt(q * (1.0 - q) / (days * wetFraction)));
      EXPECT_NEAR(*m.PWD[month], pd, 3.0 * std::sqrt(pd * (1.0 - pd) / (days * (1.0 - wetFraction))));
      // Daily amounts: exponential, sd about the mean wet amount 5.1 mm.
      const double dailySd = std::sqrt(wetFraction * (2.0 * 5.1 * 5.1) - std::pow(wetFraction * 5.1, 2));
      EXPECT_NEAR(*m.PRCP[month], *whole.PRCP[month],
                  3.0 * persistence * dailySd / std::sqrt(days) * daysInMonth(2001, month));
      EXPECT_NEAR(*m.TMX[month], *whole.TMX[month], 3.0 * static_cast<double>(*whole.SDMX[month]) / std::sqrt(days));
      EXPECT_NEAR(*m.SDMX[month], *whole.SDMX[month], 3.0 * static_cast<double>(*whole.SDMX[month]) / std::sqrt(2.0 * days));
    }
  }
}

}  // namespace
}  // namespace kova::stats
