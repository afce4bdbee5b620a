#include "tools/stats/analysis/rainfall_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "generator/fitted_rainfall.h"
#include "tools/stats/analysis/comparison.h"
#include "tools/stats/analysis/extreme_value.h"
#include "tools/stats/analysis/rainfall_statistics.h"
#include "tools/stats/figures/rainfall_figure.h"

namespace kova::stats {
namespace {

// Annual maximum sea levels at Port Pirie, 1923-1987 (Coles 2001, example 3.4.1).
const std::vector<double> kPortPirie = {
    4.03, 3.83, 3.65, 3.88, 4.01, 4.08, 4.18, 3.80, 4.36, 3.96, 3.98, 4.69, 3.85, 3.96, 3.85, 3.93, 3.75,
    3.63, 3.57, 4.25, 3.97, 4.05, 4.24, 4.22, 3.73, 4.37, 4.06, 3.71, 3.96, 4.06, 4.55, 3.79, 3.89, 4.11,
    3.85, 3.86, 3.86, 4.21, 4.01, 4.11, 4.24, 3.96, 4.21, 3.74, 3.85, 3.88, 3.66, 4.11, 3.71, 4.18, 3.90,
    3.78, 3.91, 3.72, 4.00, 3.66, 3.62, 4.33, 4.55, 3.75, 4.08, 3.90, 3.88, 3.94, 4.33};

TEST(Gev, PortPirieAsPublished) {
  // Coles (2001), p. 59: (3.87, 0.198, -0.050), standard errors 0.028,
  // 0.020, 0.098; log-likelihood 4.34; 10- and 100-year levels 4.30 and
  // 4.69 with 95% intervals [4.19, 4.41] and [4.38, 5.00].
  ASSERT_EQ(kPortPirie.size(), 65u);
  const std::optional<GevFit> fit = fitGev(kPortPirie);
  ASSERT_TRUE(fit);
  EXPECT_NEAR(fit->location, 3.87, 0.005);
  EXPECT_NEAR(fit->scale, 0.198, 0.0015);
  EXPECT_NEAR(fit->shape, -0.050, 0.005);
  EXPECT_NEAR(-fit->negativeLogLikelihood, 4.34, 0.01);
  ASSERT_EQ(fit->covariance.size(), 3u);
  EXPECT_NEAR(std::sqrt(fit->covariance[0][0]), 0.028, 0.0015);
  EXPECT_NEAR(std::sqrt(fit->covariance[1][1]), 0.020, 0.0015);
  EXPECT_NEAR(std::sqrt(fit->covariance[2][2]), 0.098, 0.003);
  struct Level {
    double years, level, lower, upper;
  } levels[] = {{10, 4.30, 4.19, 4.41}, {100, 4.69, 4.38, 5.00}};
  for (const Level& l : levels) {
    const ReturnLevel r = gevReturnLevel(*fit, l.years, 0.95);
    EXPECT_NEAR(r.level, l.level, 0.01) << l.years;
    ASSERT_TRUE(r.lower && r.upper);
    EXPECT_NEAR(*r.lower, l.lower, 0.015) << l.years;
    EXPECT_NEAR(*r.upper, l.upper, 0.015) << l.years;
  }
  EXPECT_FALSE(fitGev({1, 2, 3, 4}));
}

std::vector<double> gpdSample(double sigma, double xi, int n, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<double> y;
  for (int i = 0; i < n; ++i) y.push_back(gpdQuantile(sigma, xi, u(rng)));
  return y;
}

TEST(Gpd, RecoversKnownParametersWithinTheirErrors) {
  struct Case {
    double sigma, xi;
  } cases[] = {{1.0, 0.2}, {2.5, -0.1}, {0.7, 0.0}};
  unsigned seed = 11;
  for (const Case& c : cases) {
    const std::optional<GpdFit> fit = fitGpd(gpdSample(c.sigma, c.xi, 3000, seed++));
    ASSERT_TRUE(fit);
    ASSERT_EQ(fit->covariance.size(), 2u);
    EXPECT_NEAR(fit->scale, c.sigma, 3.0 * std::sqrt(fit->covariance[0][0])) << c.sigma;
    EXPECT_NEAR(fit->shape, c.xi, 3.0 * std::sqrt(fit->covariance[1][1])) << c.xi;
  }
}

std::vector<double> mixedSample(const RainfallAmounts& a, int n, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  std::vector<double> y;
  for (int i = 0; i < n; ++i) {
    const float component = u(rng);
    y.push_back(double(mixedExponentialDraw(a, component, u(rng))));
  }
  return y;
}

std::vector<double> gammaParetoSample(const RainfallAmounts& a, int n, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  std::vector<double> y;
  for (int i = 0; i < n; ++i) y.push_back(double(gammaParetoDraw(a, u(rng))));
  return y;
}

// Samples drawn by the generator's own draws, fitted back.
TEST(MixedExponentialFit, RecoversTheGeneratorsParametersWithinTheirErrors) {
  struct Case {
    float weight, small, large;
  } cases[] = {{0.3f, 0.2f, 1.4f}, {0.6f, 0.5f, 3.0f}, {0.15f, 0.1f, 1.1f}};
  unsigned seed = 3;
  for (const Case& c : cases) {
    RainfallAmounts a;
    a.weight = c.weight, a.smallMean = c.small, a.largeMean = c.large;
    const AmountCandidate fit = fitMixedExponential(mixedSample(a, 4000, seed++));
    ASSERT_EQ(fit.standardErrors.size(), 3u);
    EXPECT_NEAR(fit.amounts.weight, c.weight, 3.0 * fit.standardErrors[0]) << c.weight;
    EXPECT_NEAR(fit.amounts.smallMean, c.small, 3.0 * fit.standardErrors[1]) << c.small;
    EXPECT_NEAR(fit.amounts.largeMean, c.large, 3.0 * fit.standardErrors[2]) << c.large;
    EXPECT_EQ(fit.parameters, 3);
  }
}

TEST(GammaParetoFit, RecoversTheTailAndItsQuantiles) {
  RainfallAmounts a;
  a.distribution = AmountDistribution::kGammaPareto;
  a.shape = 0.7f, a.scale = 1.3f, a.threshold = 2.2f, a.tailShare = 0.15f, a.tailScale = 1.0f, a.tailShape = 0.25f;
  const std::vector<double> y = gammaParetoSample(a, 6000, 5);
  const AmountCandidate fit = fitGammaPareto(y);
  ASSERT_EQ(fit.standardErrors.size(), 6u);
  EXPECT_EQ(fit.parameters, 6);
  EXPECT_NEAR(fit.amounts.shape, a.shape, 3.0 * fit.standardErrors[0]);
  EXPECT_NEAR(fit.amounts.tailShape, a.tailShape, 3.0 * fit.standardErrors[5]);
  // Whatever threshold it picks, the distribution's far quantiles are the true ones.
  for (const float p : {0.99f, 0.999f}) {
    const double truth = double(gammaParetoDraw(a, p)), fitted = double(gammaParetoDraw(fit.amounts, p));
    EXPECT_NEAR(fitted, truth, 0.12 * truth) << p;
  }
}

TEST(AmountModelChoice, TheInformationCriterionPicksTheGeneratingFamily) {
  RainfallAmounts mixed;
  mixed.weight = 0.35f, mixed.smallMean = 0.25f, mixed.largeMean = 1.4f;
  const std::vector<double> light = mixedSample(mixed, 3000, 21);
  RainfallAmounts heavy;
  heavy.distribution = AmountDistribution::kGammaPareto;
  heavy.shape = 0.9f, heavy.scale = 1.0f, heavy.threshold = 2.0f, heavy.tailShare = 0.15f, heavy.tailScale = 1.2f,
  heavy.tailShape = 0.4f;
  const std::vector<double> heavySample = gammaParetoSample(heavy, 3000, 22);
  EXPECT_LT(fitMixedExponential(light).aic(), fitGammaPareto(light).aic());
  EXPECT_LT(fitGammaPareto(heavySample).aic(), fitMixedExponential(heavySample).aic());
}

TEST(SampleQuantiles, InterpolateAndCarryAnError) {
  const std::vector<double> x = {5, 1, 4, 2, 3};
  EXPECT_DOUBLE_EQ(*sampleQuantile(x, 0.5), 3.0);
  EXPECT_DOUBLE_EQ(*sampleQuantile(x, 0.9), 4.6);
  EXPECT_DOUBLE_EQ(*sampleQuantile(x, 1.0), 5.0);
  EXPECT_FALSE(sampleQuantile({}, 0.5));
  std::vector<double> grid;
  for (int i = 1; i <= 100; ++i) grid.push_back(i);
  // n p = 50, sqrt(n p (1 - p)) = 5: ranks 55 and 45.
  EXPECT_DOUBLE_EQ(*quantileStandardError(grid, 0.5), 5.0);
  EXPECT_FALSE(quantileStandardError({1, 2, 3}, 0.5));
}

TEST(AnnualMaxima, TotalsOfConsecutiveDaysInCompleteYears) {
  ObservedSeries s;
  Date d{2001, 1, 1};
  for (int i = 0; i < 365 + 365 + 10; ++i, d = nextDate(d)) {
    ObservedDay day;
    day.date = d;
    day.precipitation = 0.0f;
    if (d.year == 2001 && d.month == 3 && d.day >= 10 && d.day <= 12) day.precipitation = 10.0f;
    if (d.year == 2002 && d.month == 6 && d.day == 1) day.precipitation = 25.0f;
    if (d.year == 2002 && d.month == 6 && d.day == 3) day.precipitation = 4.0f;
    if (d.year == 2002 && d.month == 7 && d.day == 1) day.precipitation = std::nullopt;  // a gap
    s.days.push_back(day);
  }
  // 2002 lacks a day and 2003 has 10 days only: neither is complete.
  EXPECT_EQ(annualMaximumTotals(s, 1), (std::vector<double>{10.0}));
  for (ObservedDay& day : s.days)
    if (!day.precipitation) day.precipitation = 0.0f;
  EXPECT_EQ(annualMaximumTotals(s, 1), (std::vector<double>{10.0, 25.0}));
  EXPECT_EQ(annualMaximumTotals(s, 3), (std::vector<double>{30.0, 29.0}));
}

// Independent days, wet with probability 0.4, exponential amounts of mean
// `mean` mm.
ObservedSeries exponentialRain(int years, double mean, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  ObservedSeries s;
  s.source = "synthetic";
  for (Date d{2001, 1, 1}; d.year < 2001 + years; d = nextDate(d)) {
    ObservedDay day;
    day.date = d;
    day.precipitation = u(rng) < 0.4 ? static_cast<float>(0.1 - mean * std::log(1.0 - u(rng))) : 0.0f;
    s.days.push_back(day);
  }
  return s;
}

// `copies` copies of a series one after the other, its amounts times `scale`.
ObservedSeries repeated(const ObservedSeries& s, int copies, float scale) {
  ObservedSeries out;
  out.source = "repeated";
  const int years = s.days.back().date.year - s.days.front().date.year + 1;
  for (int c = 0; c < copies; ++c)
    for (ObservedDay d : s.days) {
      d.date.year += c * years;
      if (d.precipitation) d.precipitation = *d.precipitation * scale;
      out.days.push_back(d);
    }
  return out;
}

TEST(RainfallComparison, TwentyYearTargetOnTheObservedPeaksOverThreshold) {
  // Four observed years: too few annual maxima for the GEV, twenty-odd
  // peaks for the GPD (this sample's shapes fall on the fit's least).
  const ObservedSeries observed = exponentialRain(4, 6.0, 1);
  // The record itself three times over has its very levels, inside its
  // interval; with amounts three times as large they are outside.
  struct Case {
    float scale;
    bool met;
  } cases[] = {{1.0f, true}, {3.0f, false}};
  for (const Case& c : cases) {
    const RainfallComparison r = compareRainfall(observed, repeated(observed, 3, c.scale));
    for (const ReturnLevelRow& row : r.returnLevels) EXPECT_FALSE(row.observed) << "GEV from four maxima";
    ASSERT_EQ(r.peaksFits.size(), 3u);
    for (const PeaksFitRow& f : r.peaksFits) {
      ASSERT_TRUE(f.observed && f.generated) << f.days;
      EXPECT_GE(f.observed->peaks.size(), 10u);
      EXPECT_LE(f.observed->rate, kPeaksPerYear);
      EXPECT_GE(f.observed->excesses.shape, -0.5);  // the fit's least shape
    }
    int targets = 0;
    for (const ReturnLevelRow& row : r.peaksLevels) {
      if (!row.met) continue;
      ++targets;
      EXPECT_EQ(row.years, 20.0);
      EXPECT_NE(row.days, 3);
      EXPECT_EQ(*row.met, c.met) << row.days << "-day, amounts times " << c.scale;
      EXPECT_TRUE(row.blockLow && row.blockHigh);  // of three blocks
    }
    EXPECT_EQ(targets, 2);
    const std::string report = formatRainfallReport(r), csv = formatRainfallCsvRows(r);
    EXPECT_NE(report.find("peaks over a threshold"), std::string::npos);
    EXPECT_NE(report.find(c.met ? "  met\n" : "  MISSED\n"), std::string::npos) << report;
    EXPECT_NE(csv.find("rainfall,POT 5-day 20-year level inside the observed POT 90% interval (1 yes; 0 no),YR,," +
                       std::string(c.met ? "1" : "0")),
              std::string::npos)
        << csv;
  }
}

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Every row of the comparison the panels draw has its label (a quantity
// renamed in the comparison but not in the figure's table would drop out),
// and each row with blocks has its band bar.
TEST(RainfallFigure, LabelsEveryRowAndShadesTheBlocksBands) {
  const ObservedSeries observed = exponentialRain(4, 6.0, 1);
  const RainfallComparison c = compareRainfall(observed, repeated(observed, 6, 1.0f));
  std::string svg;
  drawRainfallPanels(svg, c, 0.0, 0.0, 300.0, 250.0);
  for (const char* title : {">Wet-day amounts<", ">Wet spells<", ">Dry spells<", ">Return levels<"})
    EXPECT_EQ(count(svg, title), 1u) << title;
  // SD of amounts; p90 and p99 of amounts, wet and dry spells; 1-day spells' share.
  const struct {
    const char* label;
    size_t panels;
  } labels[] = {{"SD ", 1}, {"P90 ", 3}, {"P99 ", 3}, {"1-DAY ", 2}};
  for (const auto& l : labels)
    for (const char* p : {"DJF", "MAM", "JJA", "SON", "YR"})
      EXPECT_EQ(count(svg, "\">" + std::string(l.label) + p + "</text>"), l.panels) << l.label << p;
  // 45 rows with a band of six blocks each; on the return levels the
  // observed interval and the blocks' band of each of the two totals.
  EXPECT_EQ(count(svg, "<polygon"), 45u + 4u);
  EXPECT_EQ(count(svg, ">no values</text>"), 0u);
}

TEST(RainfallFigure, IsTheComparisonFiguresLastRow) {
  const ObservedSeries observed = exponentialRain(4, 6.0, 1);
  const RainfallComparison c = compareRainfall(observed, repeated(observed, 2, 1.0f));
  const std::vector<ComparedQuantity> quantities;
  const std::string with = formatComparisonFigure(quantities, "obs", "gen", nullptr, nullptr, &c);
  EXPECT_NE(with.find("height=\"1090\" viewBox=\"0 0 1240 1090\""), std::string::npos) << with.substr(0, 300);
  EXPECT_NE(with.find(">Return levels<"), std::string::npos);
  // Two blocks: no bands of blocks, only the observed intervals.
  EXPECT_EQ(count(with, "<polygon"), 2u);
}

}  // namespace
}  // namespace kova::stats
