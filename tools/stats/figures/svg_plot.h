#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kova::stats {

// Small pieces for the SVG figures of kova-stats. Geometry is plain double:
// it is drawing, not weather.

std::string fixed(double value, int decimals);
std::string escapeXml(const std::string& text);

struct Axis {
  double low, high, step;
};

// About four steps of 1, 2 or 5 times a power of ten covering [low, high].
Axis niceAxis(double low, double high);
int tickDecimals(double step);

// Tick positions with their labels.
using Ticks = std::vector<std::pair<double, std::string>>;
Ticks ticksOf(const Axis& axis);

// One series of a panel: a polyline through its points, markers at them, or
// both.
struct PlotSeries {
  std::vector<std::pair<double, double>> points;
  const char* colour = "#222222";
  bool line = true;
  bool dashed = false;
  bool markers = true;
  bool filled = true;
  double markerRadius = 3.0;
  // The points outline a shaded area (an uncertainty band: the upper edge
  // left to right, then the lower edge back), drawn under the lines and
  // kept inside the frame; `line` and `markers` are then ignored.
  bool area = false;
};

// A panel of width x height at (left, top): title, subtitle, frame, grid
// lines at the ticks, axis captions, and the series clipped to the frame.
struct Panel {
  double left, top, width, height;
  std::string title, subtitle, xCaption;
  double xLow, xHigh, yLow, yHigh;
  Ticks xTicks, yTicks;
};
void drawPanel(std::string& svg, const Panel& panel, const std::vector<PlotSeries>& series);

}  // namespace kova::stats
