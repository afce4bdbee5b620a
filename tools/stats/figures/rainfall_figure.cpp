/*
 * Draws a rainfall comparison as four SVG panels, appended to the caller's string from left to
 * right. Three of them pick rows through a label table and rescale them to percent of the observed
 * value, so that days, millimetres and shares fit one kind of axis. The fourth plots return levels
 * on a log10 scale of years. Each panel first gathers its values, then sets its axis from them,
 * and last hands its series to drawPanel, where an empty list of series gives a frame with "no
 * values".
 */
#include "tools/stats/figures/rainfall_figure.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "tools/stats/figures/block_bands.h"
#include "tools/stats/figures/category_plot.h"
#include "tools/stats/analysis/comparison.h"
#include "tools/stats/figures/svg_plot.h"

namespace kova::stats {

namespace {

// The rows' short labels, keyed by the comparison's quantities; the
// figure's test checks that each is drawn.
struct ShortLabel {
  // Has to equal the quantity of a comparison row; a label without a match adds no row and raises
  // no error.
  const char* quantity;
  const char* label;
};
constexpr ShortLabel kAmountLabels[] = {{"wet-day amount SD, mm", "SD"},
                                        {"wet-day amount p90, mm", "P90"},
                                        {"wet-day amount p99, mm", "P99"}};
constexpr ShortLabel kWetSpellLabels[] = {{"wet spell p90, days", "P90"},
                                          {"wet spell p99, days", "P99"},
                                          {"share of 1-day wet spells, %", "1-DAY"}};
constexpr ShortLabel kDrySpellLabels[] = {{"dry spell p90, days", "P90"},
                                          {"dry spell p99, days", "P99"},
                                          {"share of 1-day dry spells, %", "1-DAY"}};
constexpr int kLevelDays[] = {1, 5};

std::optional<double> percentOf(std::optional<double> v, std::optional<double> observed) {
  // The negated test also turns away a NaN observed value, besides zero and negative ones. For
  // example, 12 against an observed 10 gives 120.
  if (!v || !observed || !(*observed > 0.0)) return std::nullopt;
  return 100.0 * *v / *observed;
}

// Rows in percent of the observed: the generated value as a ring, its band
// as a bar about the row, the observed at 100 (a dashed line).
template <size_t N>
void relativePanel(std::string& svg, const RainfallComparison& c, const ShortLabel (&labels)[N], std::string title,
                   double left, double top, double width, double height) {
  std::vector<Category> rows;
  std::vector<Band> bands;
  // Labels are the outer loop, so rows follow the table's order, and within one label the
  // comparison's order of periods.
  for (const ShortLabel& l : labels)
    for (const RainfallRow& r : c.rows)
      if (r.quantity == l.quantity) {
        // The observed value stays empty here because the line at 100 stands for it in every row.
        rows.push_back({std::string(l.label) + " " + r.period, std::nullopt, percentOf(r.generated, r.observed)});
        // A band is pushed for each row, empty when there are too few blocks, so that rows[i] and
        // bands[i] belong together in the loops below.
        bands.push_back(c.blocks >= static_cast<int>(kFewestBlocks)
                            ? Band{percentOf(r.blockLow, r.observed), percentOf(r.blockHigh, r.observed)}
                            : Band{});
      }
  Panel panel = categoryPanel(rows, std::move(title), "generated and its blocks' 5-95%, % of observed",
                              "% of the observed", left, top, width, height);
  // Starting from 100 keeps the reference line on the axis even when every value lies to one side.
  // Values from 92 to 131 give a step of 10 and an axis from 90 to 140.
  double low = 100.0, high = 100.0;
  for (size_t i = 0; i < rows.size(); ++i)
    for (const std::optional<double>& v : {rows[i].generated, bands[i].low, bands[i].high})
      if (v) low = std::min(low, *v), high = std::max(high, *v);
  const Axis axis = niceAxis(low, high);
  panel.xLow = axis.low;
  panel.xHigh = axis.high;
  panel.xTicks = ticksOf(axis);
  std::vector<PlotSeries> series;
  for (size_t i = 0; i < rows.size(); ++i) {
    // percentOf may leave either end empty, and a bar needs both.
    if (!bands[i].low || !bands[i].high) continue;
    const double y = categoryY(rows, i);
    PlotSeries bar;
    bar.colour = kGeneratedColour;
    bar.area = true;
    // The corners run around the rectangle in order, 0.3 of a row unit to each side of the row's
    // centre; another order would make the outline cross itself.
    bar.points = {{*bands[i].low, y + 0.3}, {*bands[i].high, y + 0.3}, {*bands[i].high, y - 0.3},
                  {*bands[i].low, y - 0.3}};
    series.push_back(bar);
  }
  series.push_back(verticalLine(100.0, panel));
  series.push_back(categoryMarkers(rows, false));
  // Relies on the markers being pushed last. Without a generated value the bars and the line at
  // 100 go too.
  if (series.back().points.empty()) series.clear();  // "no values"
  drawPanel(svg, panel, series);
}

PlotSeries levelLine(const std::vector<std::pair<double, double>>& points, bool observed) {
  PlotSeries s;
  s.colour = observed ? kObservedColour : kGeneratedColour;
  s.dashed = !observed;
  s.filled = observed;
  s.markerRadius = 2.5;
  s.points = points;
  return s;
}

// Return levels against log10 of the return period.
void returnLevelPanel(std::string& svg, const RainfallComparison& c, double left, double top, double width,
                      double height) {
  // The axis ends at 2.1, a little past log10(100) = 2, which leaves room for the 100-year
  // markers. Both y limits start at 0, and if no level is found they stay equal, which drawPanel
  // shows as "no values".
  Panel panel{left, top, width, height, "Return levels", "peaks over threshold, 1 day (lower) and 5 days, mm",
              "return period, years", 0.0, 2.1, 0.0, 0.0, {}, {}};
  for (double t : {2.0, 5.0, 10.0, 20.0, 50.0, 100.0}) panel.xTicks.emplace_back(std::log10(t), fixed(t, 0));
  std::vector<PlotSeries> areas, lines;
  // Low above high means that no value has been seen yet; the test before niceAxis depends on it.
  double low = 1e300, high = -1e300;
  for (int days : kLevelDays) {
    std::vector<double> x;
    std::vector<Band> interval, blocks;
    std::vector<std::pair<double, double>> observed, generated;
    // Points are joined in the order the rows come, so the rows of one duration need to be sorted
    // by years.
    for (const ReturnLevelRow& r : c.peaksLevels) {
      if (r.days != days) continue;
      const double u = std::log10(r.years);
      x.push_back(u);
      interval.push_back(r.observed && r.observed->lower && r.observed->upper
                             ? Band{r.observed->lower, r.observed->upper}
                             : Band{});
      blocks.push_back(c.blocks >= static_cast<int>(kFewestBlocks) ? Band{r.blockLow, r.blockHigh} : Band{});
      if (r.observed) observed.emplace_back(u, r.observed->level);
      if (r.generated) generated.emplace_back(u, r.generated->level);
      // Band and interval ends widen the axis as well as the levels, since drawPanel would flatten
      // an area at the frame.
      for (const std::optional<double>& v :
           {r.observed ? std::optional<double>(r.observed->level) : std::nullopt,
            r.generated ? std::optional<double>(r.generated->level) : std::nullopt, interval.back().high,
            interval.back().low, r.blockLow, r.blockHigh})
        if (v) low = std::min(low, *v), high = std::max(high, *v);
    }
    for (PlotSeries& a : areasOf(x, interval, kObservedColour)) areas.push_back(a);
    for (PlotSeries& a : areasOf(x, blocks, kGeneratedColour)) areas.push_back(a);
    if (!observed.empty()) lines.push_back(levelLine(observed, true));
    if (!generated.empty()) lines.push_back(levelLine(generated, false));
  }
  if (low <= high) {
    // The axis is not started from a level below zero. Levels from 3 to 120 give a step of 20 and
    // an axis from 0 to 120.
    const Axis axis = niceAxis(std::max(0.0, low), high);
    panel.yLow = axis.low;
    panel.yHigh = axis.high;
    panel.yTicks = ticksOf(axis);
  }
  std::vector<PlotSeries> series = areas;
  series.insert(series.end(), lines.begin(), lines.end());
  // Bands without a single level line are dropped, so the panel says "no values".
  if (lines.empty()) series.clear();
  drawPanel(svg, panel, series);
}

}  // namespace

void drawRainfallPanels(std::string& svg, const RainfallComparison& c, double left, double top, double panelWidth,
                        double panelHeight) {
  relativePanel(svg, c, kAmountLabels, "Wet-day amounts", left, top, panelWidth, panelHeight);
  relativePanel(svg, c, kWetSpellLabels, "Wet spells", left + panelWidth, top, panelWidth, panelHeight);
  relativePanel(svg, c, kDrySpellLabels, "Dry spells", left + 2.0 * panelWidth, top, panelWidth, panelHeight);
  returnLevelPanel(svg, c, left + 3.0 * panelWidth, top, panelWidth, panelHeight);
}

}  // namespace kova::stats
