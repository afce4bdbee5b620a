#include "tools/stats/analysis/validation.h"

#include <gtest/gtest.h>

#include "tools/stats/analysis/comparison.h"
#include "tools/stats/figures/block_bands.h"
#include "tools/stats/figures/validation_figure.h"
#include "tools/stats/figures/validation_report.h"

namespace kova::stats {
namespace {

// Two years of days with a weekly pattern: three wet days (2, 4 and 6 mm),
// four dry, and temperatures that rise through the week.
ObservedSeries weekly(int firstYear, float scale) {
  ObservedSeries s;
  s.source = "weekly";
  int n = 0;
  for (Date d{firstYear, 1, 1}; d.year < firstYear + 2; d = nextDate(d), ++n) {
    ObservedDay day;
    day.date = d;
    const int k = n % 7;
    day.precipitation = k < 3 ? scale * static_cast<float>(2 * (k + 1)) : 0.0f;
    day.tmax = 10.0f + static_cast<float>(k);
    day.tmin = static_cast<float>(k) - 2.0f;
    s.days.push_back(day);
  }
  return s;
}

TEST(Validation, SeriesAgainstItselfShowsNoDifference) {
  ObservedSeries s = weekly(2001, 1.0f);
  ValidationResults v = validateSeries(s, s);
  for (int wet = 0; wet <= 1; ++wet)
    for (int p = 0; p < kPeriods; ++p) {
      const SpellComparison& c = v.spells[static_cast<size_t>(wet)][static_cast<size_t>(p)];
      EXPECT_EQ(c.observed.count, c.generated.count);
      ASSERT_TRUE(c.ks) << wet << " " << p;
      EXPECT_DOUBLE_EQ(c.ks->statistic, 0.0);
      EXPECT_DOUBLE_EQ(c.ks->pValue, 1.0);
    }
  // Every spell lasts 3 (wet) or 4 (dry) days.
  EXPECT_DOUBLE_EQ(v.spells[1][kWholeYear].observed.mean, 3.0);
  EXPECT_DOUBLE_EQ(v.spells[0][kWholeYear].observed.mean, 4.0);
  for (const DistributionTests& d : v.distributions) {
    ASSERT_TRUE(d.wetAmounts.test);
    EXPECT_DOUBLE_EQ(d.wetAmounts.test->statistic, 0.0);
    EXPECT_DOUBLE_EQ(d.tmax.test->pValue, 1.0);
  }
  ASSERT_EQ(v.moments.size(), 4u);
  for (const MomentTable& table : v.moments) {
    const MomentComparison& january = table.rows[0];
    EXPECT_EQ(january.observed.n, january.generated.n) << table.label;
    if (january.t) {
      EXPECT_DOUBLE_EQ(january.t->statistic, 0.0) << table.label;
      EXPECT_DOUBLE_EQ(january.t->pValue, 1.0) << table.label;
    }
    if (january.f) {
      EXPECT_DOUBLE_EQ(january.f->statistic, 1.0) << table.label;
      EXPECT_NEAR(january.f->pValue, 1.0, 1e-9) << table.label;
    }
  }
  EXPECT_EQ(v.moments[2].rows[12].observed.n, 2);  // two complete years of totals
  EXPECT_EQ(v.observedWetAmounts, v.generatedWetAmounts);
}

TEST(Validation, DoubledAmountsAreSeenByTheTests) {
  ObservedSeries a = weekly(2001, 1.0f), b = weekly(2001, 2.0f);
  ValidationResults v = validateSeries(a, b);
  // Amounts 2, 4, 6 against 4, 8, 12. The 730 days hold 104 weeks and two
  // days: 105 days of 2 mm, 105 of 4 and 104 of 6. At 6 mm the observed
  // distribution function is 1, the generated 105/314.
  ASSERT_TRUE(v.distributions[12].wetAmounts.test);
  EXPECT_NEAR(v.distributions[12].wetAmounts.test->statistic, 209.0 / 314.0, 1e-12);
  EXPECT_LT(v.distributions[12].wetAmounts.test->pValue, 1e-6);
  // Spells and temperatures are the same.
  EXPECT_DOUBLE_EQ(v.spells[1][kWholeYear].ks->statistic, 0.0);
  EXPECT_DOUBLE_EQ(v.distributions[12].tmin.test->statistic, 0.0);
  // Monthly totals double; the t-test sees it.
  const MomentComparison& january = v.moments[2].rows[0];
  EXPECT_DOUBLE_EQ(january.generated.mean, 2.0 * january.observed.mean);
  // Annual maxima 6 and 12 mm in both years: no spread, no Gumbel fit.
  EXPECT_EQ(v.generatedMaxima.maxima, (std::vector<double>{12, 12}));
  EXPECT_FALSE(v.generatedMaxima.fit);
}

TEST(Validation, QuantilesInterpolateBetweenOrderStatistics) {
  const std::vector<double> sorted = {1, 2, 4, 8};
  EXPECT_DOUBLE_EQ(quantile(sorted, 0.0), 1.0);
  EXPECT_DOUBLE_EQ(quantile(sorted, 1.0), 8.0);
  EXPECT_DOUBLE_EQ(quantile(sorted, 0.5), 3.0);     // position 1.5
  EXPECT_DOUBLE_EQ(quantile(sorted, 5.0 / 6.0), 6.0);  // position 2.5
  EXPECT_DOUBLE_EQ(quantile({7}, 0.3), 7.0);
}

}  // namespace
}  // namespace kova::stats

namespace kova::stats {
namespace {

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Every annual maximum is a marker of the figure: the return-period axis
// follows the data. Before, the axis stopped at about 200 years and dropped
// the largest of 300 generated maxima and, here, the largest observed one.
TEST(ValidationFigure, EveryAnnualMaximumIsDrawn) {
  ValidationResults v;
  v.observedMaxima.maxima = {40.0, 55.0, 70.0, 189.0};
  for (int k = 0; k < 300; ++k) v.generatedMaxima.maxima.push_back(20.0 + 0.5 * k);
  std::string svg;
  drawValidationPanels(svg, v, {}, 0.0, 0.0, 240.0, 180.0);
  EXPECT_EQ(count(svg, "r=\"2.5\" stroke=\"" + std::string(kObservedColour)), 4u);
  EXPECT_EQ(count(svg, "r=\"2.5\" stroke=\"" + std::string(kGeneratedColour)), 300u);
  EXPECT_NE(svg.find(">500</text>"), std::string::npos);  // a tick past the old end of the axis
}

// The band of the blocks shades the panel only from kFewestBlocks blocks
// on: the Gumbel lines of four blocks are no 5% to 95%.
TEST(ValidationFigure, BlocksShadeTheAnnualMaximaFromFiveOn) {
  ValidationResults v;
  v.observedMaxima.maxima = {40.0, 55.0, 70.0};
  v.observedMaxima.fit = GumbelFit{45.0, 10.0};
  for (size_t blocks : {4u, 5u}) {
    std::vector<ValidationResults> b(blocks, v);
    for (size_t k = 0; k < blocks; ++k) b[k].generatedMaxima.fit = GumbelFit{40.0 + double(k), 9.0 + double(k)};
    std::string with, without;
    drawValidationPanel(with, ValidationPanel::kAnnualMaxima, v, b, 0.0, 0.0, 240.0, 180.0);
    drawValidationPanel(without, ValidationPanel::kAnnualMaxima, v, {}, 0.0, 0.0, 240.0, 180.0);
    EXPECT_EQ(count(with, "<polygon"), blocks >= kFewestBlocks ? 1u : 0u) << blocks;
    EXPECT_EQ(count(without, "<polygon"), 0u);
  }
}

}  // namespace
}  // namespace kova::stats
