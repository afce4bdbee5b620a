/*
 * Lays labelled rows out as a plot panel, the first row on top. categoryPanel places the labels
 * and categoryMarkers the points through the same categoryY, so a marker sits level with its
 * label; a row without a value on the chosen side gets no marker.
 */
#include "tools/stats/figures/category_plot.h"

#include "tools/stats/analysis/comparison.h"

namespace kova::stats {

Panel categoryPanel(const std::vector<Category>& rows, std::string title, std::string subtitle, std::string caption,
                    double left, double top, double width, double height) {
  // Three rows lie at y 2, 1 and 0, so the frame from -0.7 to 2.7 leaves 0.7 clear beyond the
  // outer rows.
  const double n = static_cast<double>(rows.size());
  Panel panel{left, top, width, height, std::move(title), std::move(subtitle), std::move(caption),
              0.0, 0.0, -0.7, n - 0.3, {}, {}};
  for (size_t i = 0; i < rows.size(); ++i) panel.yTicks.emplace_back(categoryY(rows, i), rows[i].label);
  return panel;
}

double categoryY(const std::vector<Category>& rows, size_t i) {
  return static_cast<double>(rows.size()) - 1.0 - static_cast<double>(i);
}

PlotSeries categoryMarkers(const std::vector<Category>& rows, bool observed) {
  PlotSeries s;
  s.colour = observed ? kObservedColour : kGeneratedColour;
  s.filled = observed;
  s.line = false;
  s.markerRadius = observed ? 2.5 : 4.0;  // the ring stays visible around a coinciding dot
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::optional<double>& v = observed ? rows[i].observed : rows[i].generated;
    if (v) s.points.emplace_back(*v, categoryY(rows, i));
  }
  return s;
}

PlotSeries verticalLine(double x, const Panel& p) {
  PlotSeries s;
  s.colour = "#999999";
  s.dashed = true;
  s.markers = false;
  s.points = {{x, p.yLow}, {x, p.yHigh}};
  return s;
}

}  // namespace kova::stats
