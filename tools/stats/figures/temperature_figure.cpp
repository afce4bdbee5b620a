#include "tools/stats/figures/temperature_figure.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "tools/stats/analysis/comparison.h"
#include "tools/stats/figures/category_plot.h"
#include "tools/stats/figures/svg_plot.h"

namespace kova::stats {

namespace {

// The rows' short labels, keyed by the comparison's quantities. A row the
// comparison has but this table lacks is not drawn; the figure's test
// checks that every label is.
struct ShortLabel {
  const char* quantity;
  const char* label;
};
constexpr ShortLabel kWetDryLabels[] = {{"Tmax wet minus dry, C", "TX"}, {"Tmin wet minus dry, C", "TN"}};
constexpr ShortLabel kPersistenceLabels[] = {{"lag-1 autocorrelation of Tmax", "TX1"},
                                             {"lag-1 autocorrelation of Tmin", "TN1"},
                                             {"Tmax-Tmin correlation", "R"}};
constexpr ShortLabel kYearLabels[] = {{"SD of annual mean Tmax, C", "SD TX"},
                                      {"SD of annual mean Tmin, C", "SD TN"},
                                      {"SD of annual precipitation, mm", "SD P"},
                                      {"SD of monthly mean Tmax, C (mean of months)", "SDM TX"},
                                      {"SD of monthly mean Tmin, C (mean of months)", "SDM TN"},
                                      {"SD of monthly precipitation, mm (mean of months)", "SDM P"},
                                      {"frost days (Tmin < 0 C) a year", "FROST"},
                                      {"SD of yearly frost days", "SD FR"},
                                      {"hot days (Tmax >= 30 C) a year", "HOT"},
                                      {"SD of yearly hot days", "SD HOT"},
                                      {"heat spells (3+ days >= 30 C) a year", "HEAT"},
                                      {"longest dry spell within the years, days", "DRY MX"},
                                      {"longest wet spell within the years, days", "WET MX"}};

// The rows of each quantity in the table's order, its periods in the
// comparison's order (seasons, then the year).
template <size_t N>
std::vector<Category> seasonalCategories(const TemperatureComparison& c, const ShortLabel (&labels)[N]) {
  std::vector<Category> rows;
  for (const ShortLabel& l : labels)
    for (const VariabilityRow& r : c.rows)
      if (r.quantity == l.quantity) rows.push_back({std::string(l.label) + " " + r.period, r.observed, r.generated});
  return rows;
}

// Observed and generated values of each row on an axis that takes them all
// (and `reference`, drawn as a dashed line).
void valuePanel(std::string& svg, const std::vector<Category>& rows, std::string title, std::string subtitle,
                std::string caption, std::optional<double> reference, double left, double top, double width,
                double height) {
  Panel panel = categoryPanel(rows, std::move(title), std::move(subtitle), std::move(caption), left, top, width, height);
  double low = 1e300, high = -1e300;
  for (const Category& c : rows)
    for (const std::optional<double>& v : {c.observed, c.generated})
      if (v) {
        low = std::min(low, *v);
        high = std::max(high, *v);
      }
  std::vector<PlotSeries> series;
  if (low <= high) {
    if (reference) low = std::min(low, *reference), high = std::max(high, *reference);
    const Axis axis = niceAxis(low, high);
    panel.xLow = axis.low;
    panel.xHigh = axis.high;
    panel.xTicks = ticksOf(axis);
    if (reference) series.push_back(verticalLine(*reference, panel));
  }
  // The observed dot over the generated ring, so that both show where they meet.
  series.push_back(categoryMarkers(rows, false));
  series.push_back(categoryMarkers(rows, true));
  drawPanel(svg, panel, series);
}

void blockPercentilePanel(std::string& svg, const TemperatureComparison& c, double left, double top, double width,
                          double height) {
  std::vector<Category> rows;
  for (const ShortLabel& l : kYearLabels)
    for (const VariabilityRow& r : c.rows)
      if (r.quantity == l.quantity) rows.push_back({l.label, r.blockPercentile, std::nullopt});
  Panel panel = categoryPanel(rows, "Year to year: block percentile",
                              "observed among " + std::to_string(c.observedYears) + "-year generated blocks",
                              "% of blocks below the observed", left, top, width, height);
  panel.xLow = 0.0;
  panel.xHigh = 100.0;
  panel.xTicks = ticksOf(Axis{0.0, 100.0, 25.0});
  // The middle 95% of the blocks: an observed value outside it is one four
  // (or however many) years of the model rarely give.
  PlotSeries band;
  band.colour = kGeneratedColour;
  band.area = true;
  band.points = {{2.5, panel.yHigh}, {97.5, panel.yHigh}, {97.5, panel.yLow}, {2.5, panel.yLow}};
  std::vector<PlotSeries> series = {band, verticalLine(50.0, panel), categoryMarkers(rows, true)};
  if (series.back().points.empty()) series.clear();  // "no values", not an empty band
  drawPanel(svg, panel, series);
}

}  // namespace

void drawTemperaturePanels(std::string& svg, const TemperatureComparison& c, double left, double top,
                           double panelWidth, double panelHeight) {
  valuePanel(svg, seasonalCategories(c, kWetDryLabels), "Wet minus dry days",
             "mean Tmax (TX) and Tmin (TN) by season", "C", 0.0, left, top, panelWidth, panelHeight);
  valuePanel(svg, seasonalCategories(c, kPersistenceLabels), "Persistence",
             "lag-1 autocorrelation TX1, TN1; Tmax-Tmin R", "correlation of anomalies", std::nullopt,
             left + panelWidth, top, panelWidth, panelHeight);
  blockPercentilePanel(svg, c, left + 2.0 * panelWidth, top, panelWidth, panelHeight);
}

}  // namespace kova::stats
