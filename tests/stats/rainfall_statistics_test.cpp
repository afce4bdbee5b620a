#include "tools/stats/analysis/rainfall_statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <ostream>
#include <random>
#include <vector>

#include "tools/stats/simulation/rainfall_calibration.h"

namespace kova::stats {
namespace {

std::vector<double> grid(int n) {
  std::vector<double> x;
  for (int i = n; i >= 1; --i) x.push_back(i);  // unsorted on purpose
  return x;
}

// Sixty tied ones, then 2, 3, ..., 41.
std::vector<double> tiedAtOne() {
  std::vector<double> x(60, 1.0);
  for (int v = 2; v <= 41; ++v) x.push_back(v);
  return x;
}

struct ErrorCase {
  const char* name;
  std::vector<double> values;
  double p;
  std::optional<double> error;
};

void PrintTo(const ErrorCase& c, std::ostream* out) { *out << c.name; }

class QuantileErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(QuantileErrors, AreHalfTheOrderStatisticsSpreadOrNoneBeyondTheSample) {
  const ErrorCase& c = GetParam();
  const std::optional<double> e = quantileStandardError(c.values, c.p);
  EXPECT_EQ(quantileEstimable(c.values.size(), c.p), c.error.has_value());
  ASSERT_EQ(e.has_value(), c.error.has_value());
  if (c.error) {
    EXPECT_DOUBLE_EQ(*e, *c.error);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuantileErrors,
    ::testing::Values(
        // n p -+ sqrt(n p (1 - p)): 90 -+ 3, ranks 93 and 87.
        ErrorCase{"p90_of_100", grid(100), 0.90, 3.0},
        // 99 -+ 0.995: ranks 99.995 and 98.005, inside the sample.
        ErrorCase{"p99_of_100", grid(100), 0.99, 1.0},
        // 97.02 + 0.985 > 98: the upper rank lies beyond the largest value.
        ErrorCase{"p99_of_98", grid(98), 0.99, std::nullopt},
        // Four years of a season's spells: the clamped interval gave
        // (x[40] - x[39]) / 2, often 0.
        ErrorCase{"p99_of_40", grid(40), 0.99, std::nullopt},
        ErrorCase{"p999_of_1000", grid(1000), 0.999, 1.0},
        ErrorCase{"p999_of_500", grid(500), 0.999, std::nullopt},
        // The lower rank 1 - 0.995 lies below the smallest value.
        ErrorCase{"p01_of_100", grid(100), 0.01, std::nullopt},
        ErrorCase{"median_of_nine", grid(9), 0.5, std::nullopt},
        // 5 -+ 1.58: ranks 6.58 and 3.42 round to 7 and 3.
        ErrorCase{"median_of_ten", grid(10), 0.5, 2.0},
        // Both ranks (45, 55) inside the run of ties: the quantile is 1 in
        // nearly every sample like this one.
        ErrorCase{"median_inside_ties", tiedAtOne(), 0.5, 0.0},
        // Ranks 64.9 and 55.1 straddle the run's end: values 6 and 1.
        ErrorCase{"p60_across_ties", tiedAtOne(), 0.6, 2.5}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

// Days of a chain with the given chances of a wet day after a dry and after
// a wet one, amounts 0.5 to 10.4 mm, from a portable generator's raw draws.
ObservedSeries chain(int firstYear, int years, double afterDry, double afterWet, std::uint32_t seed) {
  ObservedSeries s;
  std::mt19937 rng(seed);
  auto uniform = [&rng] { return double(rng()) / 4294967296.0; };
  bool wet = false;
  for (Date d{firstYear, 1, 1}; d.year < firstYear + years; d = nextDate(d)) {
    wet = uniform() < (wet ? afterWet : afterDry);
    ObservedDay day;
    day.date = d;
    day.precipitation = wet ? static_cast<float>(0.5 + double(rng() % 100) / 10.0) : 0.0f;
    s.days.push_back(day);
  }
  return s;
}

const RainfallRow& rowOf(const RainfallComparison& c, const std::string& quantity, const std::string& period) {
  for (const RainfallRow& r : c.rows)
    if (r.quantity == quantity && r.period == period) return r;
  ADD_FAILURE() << "no row " << quantity << " " << period;
  return c.rows.front();
}

// The SD of the MAM dry-spell p99 of each block, measured as a record of its own.
double sdOfBlocks(const ObservedSeries& generated, int firstYear, int years, int blockYears) {
  std::vector<double> values;
  for (int b = 0; (b + 1) * blockYears <= years; ++b) {
    ObservedSeries block;
    for (const ObservedDay& d : generated.days)
      if (d.date.year >= firstYear + b * blockYears && d.date.year < firstYear + (b + 1) * blockYears)
        block.days.push_back(d);
    const RainfallComparison own = compareRainfall(block, block);
    values.push_back(*rowOf(own, "dry spell p99, days", "MAM").observed);
  }
  double m = 0, ss = 0;
  for (double v : values) m += v;
  m /= double(values.size());
  for (double v : values) ss += (v - m) * (v - m);
  return std::sqrt(ss / double(values.size() - 1));
}

TEST(RainfallComparison, ARecordTooShortForAQuantileIsJudgedByItsBlockPercentile) {
  // Four observed years against 100 generated: 25 blocks.
  const ObservedSeries observed = chain(2012, 4, 0.35, 0.6, 1);
  const ObservedSeries same = chain(1901, 100, 0.35, 0.6, 2);
  const ObservedSeries drier = chain(1901, 100, 0.15, 0.6, 3);
  const RainfallComparison c = compareRainfall(observed, same), d = compareRainfall(observed, drier);
  ASSERT_EQ(c.blocks, 25);

  for (const RainfallComparison* x : {&c, &d}) {
    // About 90 days and 25 dry spells a spring in four years: too few for p99.
    const RainfallRow& r = rowOf(*x, "dry spell p99, days", "MAM");
    ASSERT_TRUE(r.tooShort);
    ASSERT_TRUE(r.blockPercentile && r.met && r.observedError);
    EXPECT_EQ(*r.met, *r.blockPercentile >= 5.0 && *r.blockPercentile <= 95.0);
    EXPECT_GT(*r.observedError, 0.0);
    // A quantile the record can estimate keeps its order-statistic error
    // and the tolerance.
    const RainfallRow& a = rowOf(*x, "wet-day amount p90, mm", "YR");
    EXPECT_FALSE(a.tooShort);
    ASSERT_TRUE(a.observedError && a.met);
    EXPECT_EQ(*a.met, std::fabs(*a.generated - *a.observed) <= std::max(0.05 * *a.observed, *a.observedError));
  }
  // The observed record is one of the same weather's blocks; the drier
  // chain's springs hold longer dry spells in nearly every block.
  EXPECT_TRUE(*rowOf(c, "dry spell p99, days", "MAM").met);
  EXPECT_FALSE(*rowOf(d, "dry spell p99, days", "MAM").met);
  EXPECT_LT(*rowOf(d, "dry spell p99, days", "MAM").blockPercentile, 5.0);
  // Its error is the SD of the blocks' own values.
  EXPECT_NEAR(*rowOf(c, "dry spell p99, days", "MAM").observedError, sdOfBlocks(same, 1901, 100, 4), 1e-9);

  EXPECT_NE(formatRainfallReport(d).find("MISSED (too short to estimate; block percentile"), std::string::npos);
  EXPECT_NE(formatRainfallCsvRows(d).find("dry spell p99; days too short to estimate; block sd and percentile,MAM,"),
            std::string::npos);

  // The calibration's targets take the same rule and aim at the blocks'
  // median, not at the long run's quantile.
  int found = 0;
  for (const RainfallTarget& t : measureRainfallTargets(observed, drier))
    if (t.kind == RainfallTargetKind::kDryP99 && t.season == 1) {
      ++found;
      const RainfallRow& r = rowOf(d, "dry spell p99, days", "MAM");
      EXPECT_TRUE(t.tooShort);
      EXPECT_FALSE(t.met);
      EXPECT_DOUBLE_EQ(t.error, *r.observedError);
      EXPECT_DOUBLE_EQ(t.steering, *r.blockMedian);
      EXPECT_DOUBLE_EQ(t.blockPercentile, *r.blockPercentile);
      EXPECT_NE(formatRainfallTargets({t}, {t}).find("MISSED (too short to estimate; block percentile"),
                std::string::npos);
    }
  EXPECT_EQ(found, 1);
}

}  // namespace
}  // namespace kova::stats
