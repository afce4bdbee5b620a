/*
 * Turns numbers into SVG text for the figures. A caller usually gets a rounded range from
 * niceAxis, labels it with ticksOf, copies both into a Panel and passes that with its series to
 * drawPanel, which scales the data to the frame. Elements are appended to the caller's string
 * without an enclosing svg element, and since SVG paints in document order, the order of the
 * appends decides what covers what.
 */
#include "tools/stats/figures/svg_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kova::stats {

namespace {

// Room inside a panel for the title, the tick labels and the caption.
constexpr double kPlotLeft = 52.0;
constexpr double kPlotRight = 12.0;
// Holds the title's baseline at 16 and the subtitle's at 29. With the bottom margin 62 units of
// the height are taken, and 64 of the width, so a panel must be larger than that.
constexpr double kPlotTop = 34.0;
constexpr double kPlotBottom = 28.0;

}  // namespace

std::string fixed(double value, int decimals) {
  // snprintf cuts a longer number to 47 characters instead of overrunning the buffer.
  char text[48];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string escapeXml(const std::string& text) {
  std::string out;
  // One pass over the input, so the ampersand of an entity just written is not escaped again.
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

Axis niceAxis(double low, double high) {
  // A flat range would make the step zero and its logarithm infinite. A single value of 20 is
  // padded by 2 to 18..22.
  if (high - low < 1e-9) {
    double pad = std::max(std::fabs(high) * 0.1, 0.1);
    low -= pad;
    high += pad;
  }
  double rough = (high - low) / 4.0;
  double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
  double norm = rough / magnitude;
  // For 3 to 47 the rough step is 11, the magnitude 10 and the norm 1.1, so the step is 10 and the
  // axis runs from 0 to 50.
  double step = (norm < 1.5 ? 1.0 : norm < 3.0 ? 2.0 : norm < 7.0 ? 5.0 : 10.0) * magnitude;
  return {std::floor(low / step) * step, std::ceil(high / step) * step, step};
}

// The small slack keeps rounding in log10 from adding a decimal: a step of 0.1 gets one, 0.05 gets
// two. Steps of 1, 2 or 5 times a power of ten are shown exactly.
int tickDecimals(double step) { return step >= 1.0 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9)); }

Ticks ticksOf(const Axis& axis) {
  Ticks ticks;
  const int decimals = tickDecimals(axis.step);
  // Repeated adding drifts, so a hundredth of a step is allowed for the last tick. The step must
  // be positive or the loop does not end.
  for (double t = axis.low; t <= axis.high + axis.step * 0.01; t += axis.step) {
    // A sum that just misses zero would otherwise be labelled "-0.0".
    double shown = std::fabs(t) < axis.step * 1e-6 ? 0.0 : t;
    ticks.emplace_back(t, fixed(shown, decimals));
  }
  return ticks;
}

void drawPanel(std::string& svg, const Panel& p, const std::vector<PlotSeries>& series) {
  const double x0 = p.left + kPlotLeft, y0 = p.top + kPlotTop;
  const double width = p.width - kPlotLeft - kPlotRight, height = p.height - kPlotTop - kPlotBottom;
  // Both mappings divide by the axis span, so they may be called only after the check for an empty
  // span below. SVG's y grows downwards, hence yHigh lands on the top edge.
  auto px = [&](double x) { return x0 + width * (x - p.xLow) / (p.xHigh - p.xLow); };
  auto py = [&](double y) { return y0 + height * (p.yHigh - y) / (p.yHigh - p.yLow); };
  svg += "<text x=\"" + fixed(x0, 1) + "\" y=\"" + fixed(p.top + 16.0, 1) + "\" font-size=\"14\" font-weight=\"bold\">" +
         escapeXml(p.title) + "</text>\n";
  svg += "<text x=\"" + fixed(x0, 1) + "\" y=\"" + fixed(p.top + 29.0, 1) + "\" font-size=\"10\" fill=\"#555555\">" +
         escapeXml(p.subtitle) + "</text>\n";
  svg += "<rect x=\"" + fixed(x0, 1) + "\" y=\"" + fixed(y0, 1) + "\" width=\"" + fixed(width, 1) + "\" height=\"" +
         fixed(height, 1) + "\" fill=\"#fafafa\" stroke=\"#999999\"/>\n";
  bool any = false;
  for (const PlotSeries& s : series) any = any || !s.points.empty();
  // Written as negated comparisons so that NaN limits end here too, with title and frame already
  // drawn.
  if (!any || !(p.xHigh > p.xLow) || !(p.yHigh > p.yLow)) {
    svg += "<text x=\"" + fixed(x0 + width / 2.0, 1) + "\" y=\"" + fixed(y0 + height / 2.0, 1) +
           "\" font-size=\"12\" text-anchor=\"middle\">no values</text>\n";
    return;
  }
  for (const auto& [y, label] : p.yTicks) {
    if (y < p.yLow - 1e-9 || y > p.yHigh + 1e-9) continue;
    svg += "<line x1=\"" + fixed(x0, 1) + "\" x2=\"" + fixed(x0 + width, 1) + "\" y1=\"" + fixed(py(y), 1) +
           "\" y2=\"" + fixed(py(y), 1) + "\" stroke=\"#dddddd\"/>\n";
    svg += "<text x=\"" + fixed(x0 - 5.0, 1) + "\" y=\"" + fixed(py(y) + 4.0, 1) +
           "\" font-size=\"10\" text-anchor=\"end\">" + escapeXml(label) + "</text>\n";
  }
  for (const auto& [x, label] : p.xTicks) {
    if (x < p.xLow - 1e-9 || x > p.xHigh + 1e-9) continue;
    svg += "<text x=\"" + fixed(px(x), 1) + "\" y=\"" + fixed(y0 + height + 14.0, 1) +
           "\" font-size=\"10\" text-anchor=\"middle\">" + escapeXml(label) + "</text>\n";
  }
  if (!p.xCaption.empty())
    svg += "<text x=\"" + fixed(x0 + width, 1) + "\" y=\"" + fixed(y0 + height + 26.0, 1) +
           "\" font-size=\"10\" fill=\"#555555\" text-anchor=\"end\">" + escapeXml(p.xCaption) + "</text>\n";
  auto inside = [&](const std::pair<double, double>& pt) {
    return pt.first >= p.xLow - 1e-9 && pt.first <= p.xHigh + 1e-9 && pt.second >= p.yLow - 1e-9 &&
           pt.second <= p.yHigh + 1e-9;
  };
  // Areas get a pass of their own, so they lie under the lines wherever they stand in the list.
  for (const PlotSeries& s : series) {
    if (!s.area || s.points.empty()) continue;
    std::string points;
    // Corners beyond the frame are moved onto it, not dropped, which would cut the outline short.
    for (const auto& [x, y] : s.points)
      points += fixed(px(std::clamp(x, p.xLow, p.xHigh)), 1) + "," + fixed(py(std::clamp(y, p.yLow, p.yHigh)), 1) + " ";
    svg += "<polygon fill=\"" + std::string(s.colour) + "\" fill-opacity=\"0.2\" stroke=\"none\" points=\"" + points +
           "\"/>\n";
  }
  for (const PlotSeries& s : series) {
    if (s.area) continue;
    if (s.line) {
      std::string points;
      auto flush = [&]() {
        if (points.empty()) return;
        svg += "<polyline fill=\"none\" stroke=\"" + std::string(s.colour) + "\" stroke-width=\"2\"" +
               (s.dashed ? " stroke-dasharray=\"6 3\"" : "") + " points=\"" + points + "\"/>\n";
        points.clear();
      };
      // A point outside ends the current polyline and the next one inside starts another. The
      // piece that crosses the frame is not drawn, so a two-point line with one end outside
      // disappears.
      for (const auto& pt : s.points) {
        if (!inside(pt)) {
          flush();
          continue;
        }
        points += fixed(px(pt.first), 1) + "," + fixed(py(pt.second), 1) + " ";
      }
      flush();
    }
    // Markers follow the line so that a ring's white fill covers it.
    if (s.markers)
      for (const auto& pt : s.points)
        if (inside(pt))
          svg += "<circle cx=\"" + fixed(px(pt.first), 1) + "\" cy=\"" + fixed(py(pt.second), 1) + "\" r=\"" +
                 fixed(s.markerRadius, 1) + "\" stroke=\"" + s.colour + "\" stroke-width=\"1.5\" fill=\"" +
                 (s.filled ? s.colour : "white") + "\"/>\n";
  }
}

}  // namespace kova::stats
