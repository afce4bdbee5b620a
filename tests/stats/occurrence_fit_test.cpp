#include "tools/stats/analysis/occurrence_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>

#include "generator/occurrence_order.h"
#include "support/run_directory.h"
#include "textio/stop.h"
#include "tools/stats/simulation/station_simulation.h"

namespace kova::stats {
namespace {

// A series written as one character per day from `first`: W wet (1 mm), w
// just wet (0.1 mm), D dry (0 mm), '.' a day without a precipitation value,
// '_' a date absent from the series.
ObservedSeries handSeries(Date first, const std::string& days) {
  ObservedSeries s;
  s.source = "hand";
  Date date = first;
  for (char c : days) {
    if (c != '_') {
      ObservedDay d;
      d.date = date;
      if (c == 'W') d.precipitation = 1.0f;
      if (c == 'w') d.precipitation = 0.1f;
      if (c == 'D') d.precipitation = 0.0f;
      s.days.push_back(d);
    }
    date = nextDate(date);
  }
  return s;
}

struct TripleCase {
  const char* what;
  Date first;
  std::string days;
  double ddw, wdw, dww, www, total;  // counts of [day before][yesterday][wet today], and of all triples
  size_t month;                      // where they are, January 0
};
class CountTriples : public ::testing::TestWithParam<TripleCase> {};

TEST_P(CountTriples, OnlyThreeConsecutiveDaysWithValuesCount) {
  const TripleCase& c = GetParam();
  const TripleCounts n = countTriples(handSeries(c.first, c.days))[c.month];
  EXPECT_EQ(n.n[0][0][1], c.ddw);
  EXPECT_EQ(n.n[1][0][1], c.wdw);
  EXPECT_EQ(n.n[0][1][1], c.dww);
  EXPECT_EQ(n.n[1][1][1], c.www);
  EXPECT_EQ(n.total(), c.total);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CountTriples,
    ::testing::Values(
        // WDW, DWD, WDD, DDW: one 1-day dry spell's triple, one after a dry day that stays dry.
        TripleCase{"plain", {2001, 7, 1}, "WDWDDW", 1, 1, 0, 0, 4, 6},
        TripleCase{"0.1 mm is wet", {2001, 7, 1}, "wwwDw", 0, 1, 0, 1, 3, 6},
        TripleCase{"a missing value cuts", {2001, 7, 1}, "WW.WWW", 0, 0, 0, 1, 1, 6},
        TripleCase{"a missing date cuts", {2001, 7, 1}, "WW_WWW", 0, 0, 0, 1, 1, 6},
        TripleCase{"two days make none", {2001, 7, 1}, "WD.DW", 0, 0, 0, 0, 0, 6},
        // The last day's month: the triples that end on 1 to 3 March count for March.
        TripleCase{"month of the last day", {2001, 2, 27}, "DDWWW", 1, 0, 1, 1, 3, 2}),
    [](const auto& info) {
      std::string s = info.param.what;
      for (char& ch : s)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return s;
    });

// The counts a chain of known P(wet | day before, yesterday) q[b][y] gives
// in `n` triples on average: n times its stationary triple probabilities.
TripleCounts expectedCounts(const double q[2][2], double n) {
  // The stationary pair distribution of (yesterday, today), by iteration.
  double pair[2][2] = {{0.25, 0.25}, {0.25, 0.25}};
  for (int it = 0; it < 2000; ++it) {
    double next[2][2] = {};
    for (int b = 0; b < 2; ++b)
      for (int y = 0; y < 2; ++y) {
        next[y][1] += pair[b][y] * q[b][y];
        next[y][0] += pair[b][y] * (1.0 - q[b][y]);
      }
    for (int b = 0; b < 2; ++b)
      for (int y = 0; y < 2; ++y) pair[b][y] = next[b][y];
  }
  TripleCounts c;
  for (size_t b = 0; b < 2; ++b)
    for (size_t y = 0; y < 2; ++y) {
      c.n[b][y][1] = std::round(n * pair[b][y] * q[b][y]);
      c.n[b][y][0] = std::round(n * pair[b][y] * (1.0 - q[b][y]));
    }
  return c;
}

struct OrderCase {
  const char* name;
  double q[2][2];  // [day before][yesterday]
  double triples;
  OccurrenceOrder expected;
};
class OrderSelection : public ::testing::TestWithParam<OrderCase> {};

TEST_P(OrderSelection, TheCriterionFindsTheChainsOrder) {
  const OrderCase& c = GetParam();
  const SeasonOccurrenceFit f = fitSeasonOccurrence(triplesOf(expectedCounts(c.q, c.triples)), 2);
  EXPECT_EQ(f.occurrence.order, c.expected);
  EXPECT_EQ(f.candidates[f.chosen].order, c.expected);
  // The probabilities come back from their counts.
  for (int b = 0; b < 2; ++b)
    for (int y = 0; y < 2; ++y) EXPECT_NEAR(f.secondOrder[b][y].value, c.q[b][y], 0.01) << b << y;
  if (c.expected != OccurrenceOrder::kFirst) {
    EXPECT_NEAR(f.occurrence.afterDry, f.afterDry, 1e-6);
  }
  if (c.expected == OccurrenceOrder::kHybrid) {
    EXPECT_EQ(f.occurrence.afterWet, 0.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, OrderSelection,
    ::testing::Values(
        OrderCase{"FirstOrder", {{0.3, 0.7}, {0.3, 0.7}}, 3000, OccurrenceOrder::kFirst},
        OrderCase{"Hybrid", {{0.2, 0.7}, {0.45, 0.7}}, 3000, OccurrenceOrder::kHybrid},
        OrderCase{"SecondOrder", {{0.2, 0.6}, {0.45, 0.75}}, 3000, OccurrenceOrder::kSecond},
        // A weak memory on few days does not pay for its parameter.
        OrderCase{"WeakMemoryFewDays", {{0.29, 0.7}, {0.32, 0.7}}, 300, OccurrenceOrder::kFirst}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OrderSelection, AStateWithoutBothOutcomesKeepsItsOrder) {
  TripleCounts c;
  c.n[0][0] = {80, 20};
  c.n[1][0] = {30, 0};  // never wet after wet-dry: no finite odds ratio
  c.n[0][1] = {10, 20};
  c.n[1][1] = {15, 60};
  const SeasonOccurrenceFit f = fitSeasonOccurrence(triplesOf(c), 2);
  ASSERT_EQ(f.candidates.size(), 1u);
  EXPECT_EQ(f.occurrence.order, OccurrenceOrder::kFirst);
}

// A simulated chain of second order, the same all year: every season's
// order is found, and each transition probability and odds ratio comes
// back within three of its standard errors.
ObservedSeries chainSeries(const double q[2][2], int years, std::uint64_t seed) {
  ObservedSeries s;
  s.source = "chain";
  std::uint64_t state = seed;
  auto uniform = [&state] {  // splitmix64
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return double((z ^ (z >> 31)) >> 11) * 0x1.0p-53;
  };
  int b = 0, y = 0;
  for (Date d{1981, 1, 1}; d.year < 1981 + years; d = nextDate(d)) {
    const int today = uniform() < q[b][y] ? 1 : 0;
    ObservedDay day;
    day.date = d;
    day.precipitation = today ? 3.0f : 0.0f;
    s.days.push_back(day);
    b = y;
    y = today;
  }
  return s;
}

TEST(OccurrenceFit, RecoversASimulatedSecondOrderChain) {
  const double q[2][2] = {{0.2, 0.6}, {0.45, 0.75}};
  const double afterDry = std::log(0.45 / 0.55) - std::log(0.2 / 0.8), afterWet = std::log(3.0) - std::log(1.5);
  const StationOccurrenceFit fit = fitStationOccurrence(chainSeries(q, 40, 7));
  for (size_t s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    const SeasonOccurrenceFit& f = fit.seasons[s];
    EXPECT_EQ(fit.model.seasons[s].order, OccurrenceOrder::kSecond);
    EXPECT_GT(f.counts.total(), 3500.0);
    for (int b = 0; b < 2; ++b)
      for (int y = 0; y < 2; ++y) {
        EXPECT_NEAR(f.secondOrder[b][y].value, q[b][y], 3.0 * f.secondOrder[b][y].standardError) << b << y;
        EXPECT_GT(f.secondOrder[b][y].standardError, 0.005);
      }
    EXPECT_NEAR(f.afterDry, afterDry, 3.0 * f.afterDryError);
    EXPECT_NEAR(f.afterWet, afterWet, 3.0 * f.afterWetError);
    EXPECT_FLOAT_EQ(fit.model.seasons[s].afterWet, static_cast<float>(f.afterWet));
  }
  const std::string entries = formatOccurrenceEntries(fit);
  EXPECT_NE(entries.find("\nOCCURRENCE DJF SECOND "), std::string::npos) << entries;
  EXPECT_NE(entries.find("\nOCCURRENCE SON SECOND "), std::string::npos) << entries;
}

TEST(OccurrenceFit, TooFewTriplesInASeasonStop) {
  const double q[2][2] = {{0.3, 0.7}, {0.3, 0.7}};
  ObservedSeries s = chainSeries(q, 2, 1);
  for (ObservedDay& d : s.days)
    if (d.date.month >= 6 && d.date.month <= 8 && d.date.day % 3 == 0) d.precipitation.reset();
  try {
    fitStationOccurrence(s);
    ADD_FAILURE() << "fitted";
  } catch (const Stop& e) {
    EXPECT_NE(std::string(e.what()).find("in JJA; the wet/dry chain's order needs 90 at least"), std::string::npos)
        << e.what();
  }
}

// The generator with the entries, against the same station without them:
// first-order entries change no day, a second-order term is what the fit
// finds in the generated days, and the first-order frequencies (the
// calibration's wet days and PW/W) stay where they were. The station has
// fitted amounts, which keep every drawn wet day wet, as init writes them;
// with the statistics file's amounts some drawn wet days fall below 0.1 mm
// and the first-order frequencies are no longer the draw's probabilities.
class GeneratedOccurrence : public ::testing::Test {
 protected:
  static constexpr int kYears = 300;
  void SetUp() override { dir_.copyFrom(std::filesystem::path(KOVA_EXAMPLES_DIR) / "seattle-uncalibrated"); }
  ObservedSeries simulate(const std::string& fit) const {
    const std::string at = dir_.path().string() + "/";
    dir_.write("SEATTLE.STA.FIT", {"KOVA STATION MODEL 1", "AMOUNTS DJF MIXED-EXP 0.3 0.2 1.4",
                                   "AMOUNTS MAM MIXED-EXP 0.3 0.2 1.4", "AMOUNTS JJA MIXED-EXP 0.3 0.2 1.4",
                                   "AMOUNTS SON MIXED-EXP 0.3 0.2 1.4", fit});
    return simulateStation({at + "SEATTLE.SIT", at + "SEATTLE.STA", at + "SEATTLE.WND"}, kYears,
                           Realization{3, StreamFamily::kMinstd});
  }
  static std::string everySeason(const std::string& entry) {
    std::string t;
    for (const char* s : {"DJF", "MAM", "JJA", "SON"}) t += std::string("OCCURRENCE ") + s + " " + entry + "\n";
    t.pop_back();
    return t;
  }
  kova::testing::RunDirectory dir_{"generated-occurrence"};
};

TEST_F(GeneratedOccurrence, FirstOrderEntriesChangeNoDay) {
  const ObservedSeries plain = simulate(""), first = simulate(everySeason("FIRST"));
  ASSERT_EQ(plain.days.size(), first.days.size());
  for (size_t i = 0; i < plain.days.size(); ++i) {
    ASSERT_EQ(*plain.days[i].precipitation, *first.days[i].precipitation) << i;
    ASSERT_EQ(*plain.days[i].tmax, *first.days[i].tmax) << i;
  }
}

// Sixteen comparisons, each within four standard errors: at three, one of
// them would miss by chance once in some twenty-five runs.
TEST_F(GeneratedOccurrence, TheFitFindsTheGeneratorsTermAndTheFirstOrderStays) {
  const double afterDry = 1.0, afterWet = -0.5;
  const StationOccurrenceFit plain = fitStationOccurrence(simulate(""));
  const StationOccurrenceFit second = fitStationOccurrence(simulate(everySeason("SECOND 1.0 -0.5")));
  for (size_t s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    const SeasonOccurrenceFit& f = second.seasons[s];
    EXPECT_EQ(f.occurrence.order, OccurrenceOrder::kSecond);
    EXPECT_NEAR(f.afterDry, afterDry, 4.0 * f.afterDryError);
    EXPECT_NEAR(f.afterWet, afterWet, 4.0 * f.afterWetError);
    EXPECT_NEAR(plain.seasons[s].afterDry, 0.0, 4.0 * plain.seasons[s].afterDryError);
    for (size_t y = 0; y < 2; ++y) {
      const Probability& a = plain.seasons[s].firstOrder[y];
      const Probability& b = f.firstOrder[y];
      EXPECT_NEAR(b.value, a.value, 4.0 * std::hypot(a.standardError, b.standardError)) << y;
    }
  }
}

}  // namespace
}  // namespace kova::stats
