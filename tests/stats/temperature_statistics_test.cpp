#include "tools/stats/analysis/temperature_statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "tools/stats/analysis/comparison.h"
#include "tools/stats/analysis/fitted_model.h"
#include "tools/stats/figures/temperature_figure.h"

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

// Frost days of years 10 and 0: the mean 5 over two years has a standard
// error of 5 (sd sqrt(50) over sqrt 2), which the report prints and holds
// the generated count to where it is wider than 10%.
TEST(TemperatureStatistics, CountsCarryTheirStandardErrorAndTarget) {
  const TemperatureComparison c = compareTemperatures(twoYears(), twoYears());
  int seen = 0;
  for (const VariabilityRow& r : c.rows)
    if (r.quantity.rfind("frost days", 0) == 0) {
      ++seen;
      ASSERT_TRUE(r.standardError);
      EXPECT_NEAR(*r.standardError, 5.0, 1e-9);
      EXPECT_EQ(targetVerdict(r), "met (10%)");
    }
  EXPECT_EQ(seen, 1);
  EXPECT_NE(formatTemperatureReport(c).find("5.00  met (10%)"), std::string::npos) << formatTemperatureReport(c);

  struct Case {
    const char* what;
    std::optional<double> generated, standardError, tolerance;
    const char* verdict;
  } cases[] = {
      {"within 10%", 19.5, 3.0, 0.10, "met (10%)"},
      {"beyond 10%, within the se", 22.5, 3.0, 0.10, "met within se"},
      {"beyond both", 24.0, 3.0, 0.10, "not met"},
      {"beyond 10%, no se", 22.5, std::nullopt, 0.10, "not met"},
      {"no target", 24.0, 3.0, std::nullopt, ""},
      {"no generated value", std::nullopt, 3.0, 0.10, ""},
  };
  for (const Case& k : cases) {
    VariabilityRow r{"frost days (Tmin < 0 C) a year", "YR", 20.0, k.generated, std::nullopt, 0, k.standardError,
                     k.tolerance};
    EXPECT_EQ(targetVerdict(r), k.verdict) << k.what;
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

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Every row of the comparison the panels draw has its label: a quantity
// renamed in the comparison but not in the figure's table would drop out.
TEST(TemperatureFigure, LabelsEveryRowOfItsThreePanels) {
  const TemperatureComparison c = compareTemperatures(twoYears(), twoYears());
  std::string svg;
  drawTemperaturePanels(svg, c, 0.0, 0.0, 300.0, 250.0);
  for (const char* title : {">Wet minus dry days<", ">Persistence<", ">Year to year: block percentile<"})
    EXPECT_EQ(count(svg, title), 1u) << title;
  std::vector<std::string> labels;
  for (const char* q : {"TX ", "TN ", "TX1 ", "TN1 ", "R "})
    for (const char* p : {"DJF", "MAM", "JJA", "SON", "YR"}) labels.push_back(std::string(q) + p);
  for (const char* l : {"SD TX", "SD TN", "SD P", "SDM TX", "SDM TN", "SDM P", "FROST", "SD FR", "HOT", "SD HOT",
                        "HEAT", "DRY MX", "WET MX"})
    labels.emplace_back(l);
  for (const std::string& l : labels) EXPECT_EQ(count(svg, "\">" + l + "</text>"), 1u) << l;
  EXPECT_NE(svg.find("observed among 2-year generated blocks"), std::string::npos);
}

// A hand-made comparison: the markers are where the values are, the
// percentile's axis runs 0 to 100 over the frame, and a side without a
// value draws no marker.
TEST(TemperatureFigure, DrawsAMarkerPerValueAndThePercentileBand) {
  TemperatureComparison c;
  c.observedYears = 4;
  c.rows.push_back({"Tmax wet minus dry, C", "DJF", -1.0, -3.0, std::nullopt, 0, {}, {}});
  c.rows.push_back({"Tmin wet minus dry, C", "DJF", 2.0, std::nullopt, std::nullopt, 0, {}, {}});
  c.rows.push_back({"SD of annual mean Tmax, C", "YR", 0.9, 0.5, 100.0, 75, {}, {}});
  c.rows.push_back({"SD of yearly frost days", "YR", 5.0, 4.0, 0.0, 75, {}, {}});
  std::string svg;
  drawTemperaturePanels(svg, c, 0.0, 0.0, 300.0, 250.0);
  const std::string observed = "stroke=\"" + std::string(kObservedColour) + "\" stroke-width=\"1.5\" fill=\"" +
                               kObservedColour + "\"";
  const std::string generated = "stroke=\"" + std::string(kGeneratedColour) + "\" stroke-width=\"1.5\" fill=\"white\"";
  EXPECT_EQ(count(svg, observed), 2u + 2u);  // two wet-minus-dry values, two percentiles
  EXPECT_EQ(count(svg, generated), 1u);
  EXPECT_EQ(count(svg, "<polygon"), 1u);  // the 2.5 to 97.5% band
  // The frame of the third panel runs from x = 600 + 52 to 900 - 12: 100% at
  // its right edge, 0% at its left.
  EXPECT_NE(svg.find("<circle cx=\"888.0\""), std::string::npos) << svg;
  EXPECT_NE(svg.find("<circle cx=\"652.0\""), std::string::npos) << svg;
  EXPECT_EQ(count(svg, ">no values</text>"), 1u) << "the persistence panel has no rows";
}

TEST(TemperatureFigure, IsTheComparisonFiguresLastRowAndLeavesTheOthers) {
  const TemperatureComparison c = compareTemperatures(twoYears(), twoYears());
  const std::vector<ComparedQuantity> quantities;
  const std::string without = formatComparisonFigure(quantities, "obs", "gen");
  const std::string with = formatComparisonFigure(quantities, "obs", "gen", nullptr, &c);
  EXPECT_NE(without.find("height=\"840\" viewBox=\"0 0 1240 840\""), std::string::npos) << without.substr(0, 300);
  EXPECT_NE(with.find("height=\"1090\" viewBox=\"0 0 1240 1090\""), std::string::npos) << with.substr(0, 300);
  // After the header, the figure without the row is the start of the one with it.
  const size_t a = without.find(">\n", without.find("<svg")) + 2, b = with.find(">\n", with.find("<svg")) + 2;
  const std::string body = without.substr(a, without.size() - a - std::string("</svg>\n").size());
  EXPECT_EQ(with.compare(b, body.size(), body), 0);
  EXPECT_NE(with.find(">Wet minus dry days<", b + body.size()), std::string::npos);
  EXPECT_EQ(without.find("Wet minus dry"), std::string::npos);
}

}  // namespace
}  // namespace kova::stats
