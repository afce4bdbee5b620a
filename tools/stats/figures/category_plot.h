#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/stats/figures/svg_plot.h"

namespace kova::stats {

// Panels of labelled rows, top to bottom, the value along x: a row per
// quantity and period, with a marker for each side that has a value.
struct Category {
  std::string label;
  std::optional<double> observed, generated;
};

// The panel's frame and row labels; the caller sets the x axis.
Panel categoryPanel(const std::vector<Category>& rows, std::string title, std::string subtitle, std::string caption,
                    double left, double top, double width, double height);
// The y of row i (0 at the top).
double categoryY(const std::vector<Category>& rows, size_t i);
// The observed (dots) or generated (rings) markers of the rows.
PlotSeries categoryMarkers(const std::vector<Category>& rows, bool observed);
// A dashed grey line across the panel at x.
PlotSeries verticalLine(double x, const Panel& panel);

}  // namespace kova::stats
