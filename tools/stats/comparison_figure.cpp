#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "tools/stats/comparison.h"

namespace kova::stats {

namespace {

// Figure geometry in SVG user units (pixels). Geometry is plain double: it
// is drawing, not weather.
constexpr int kColumns = 4;
constexpr int kRows = 3;
constexpr double kPanelWidth = 300.0;
constexpr double kPanelHeight = 250.0;
constexpr double kTitleHeight = 70.0;
constexpr double kMargin = 20.0;
constexpr double kPlotLeft = 52.0;  // room for the tick labels
constexpr double kPlotRight = 12.0;
constexpr double kPlotTop = 34.0;  // room for the panel title
constexpr double kPlotBottom = 28.0;
constexpr const char* kObservedColour = "#222222";
constexpr const char* kGeneratedColour = "#d95f02";

std::string fixed(double value, int decimals) {
  char text[48];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string escapeXml(const std::string& text) {
  std::string out;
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

struct Axis {
  double low, high, step;
};

// About four steps of 1, 2 or 5 times a power of ten covering [low, high].
Axis niceAxis(double low, double high) {
  if (high - low < 1e-9) {
    double pad = std::max(std::fabs(high) * 0.1, 0.1);
    low -= pad;
    high += pad;
  }
  double rough = (high - low) / 4.0;
  double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
  double norm = rough / magnitude;
  double step = (norm < 1.5 ? 1.0 : norm < 3.0 ? 2.0 : norm < 7.0 ? 5.0 : 10.0) * magnitude;
  return {std::floor(low / step) * step, std::ceil(high / step) * step, step};
}

int tickDecimals(double step) { return step >= 1.0 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9)); }

// One series as a polyline broken at missing months, with a marker per month.
void drawSeries(std::string& svg, const MonthlyField& field, double x0, double width, double y0, double height,
                const Axis& axis, const char* colour, bool dashed, bool filled) {
  auto px = [&](int m) { return x0 + width * (static_cast<double>(m) - 0.5) / 12.0; };
  auto py = [&](float v) { return y0 + height * (axis.high - static_cast<double>(v)) / (axis.high - axis.low); };
  std::string points;
  auto flush = [&]() {
    if (points.empty()) return;
    svg += "<polyline fill=\"none\" stroke=\"" + std::string(colour) + "\" stroke-width=\"2\"" +
           (dashed ? " stroke-dasharray=\"6 3\"" : "") + " points=\"" + points + "\"/>\n";
    points.clear();
  };
  for (int m = 1; m <= 12; ++m) {
    if (!field[m]) {
      flush();
      continue;
    }
    points += fixed(px(m), 1) + "," + fixed(py(*field[m]), 1) + " ";
  }
  flush();
  for (int m = 1; m <= 12; ++m) {
    if (!field[m]) continue;
    svg += "<circle cx=\"" + fixed(px(m), 1) + "\" cy=\"" + fixed(py(*field[m]), 1) + "\" r=\"3\" stroke=\"" +
           colour + "\" stroke-width=\"1.5\" fill=\"" + (filled ? colour : "white") + "\"/>\n";
  }
}

void drawPanel(std::string& svg, const ComparedQuantity& q, double left, double top) {
  const double x0 = left + kPlotLeft, y0 = top + kPlotTop;
  const double width = kPanelWidth - kPlotLeft - kPlotRight, height = kPanelHeight - kPlotTop - kPlotBottom;
  svg += "<text x=\"" + fixed(left + kPlotLeft, 1) + "\" y=\"" + fixed(top + 16.0, 1) +
         "\" font-size=\"14\" font-weight=\"bold\">" + escapeXml(q.label) + "</text>\n";
  svg += "<text x=\"" + fixed(left + kPlotLeft, 1) + "\" y=\"" + fixed(top + 29.0, 1) +
         "\" font-size=\"10\" fill=\"#555555\">" + escapeXml(q.description) + "</text>\n";

  double low = 1e300, high = -1e300;
  for (const MonthlyField* f : {&q.observed, &q.generated})
    for (int m = 1; m <= 12; ++m)
      if ((*f)[m]) {
        low = std::min(low, static_cast<double>(*(*f)[m]));
        high = std::max(high, static_cast<double>(*(*f)[m]));
      }
  svg += "<rect x=\"" + fixed(x0, 1) + "\" y=\"" + fixed(y0, 1) + "\" width=\"" + fixed(width, 1) + "\" height=\"" +
         fixed(height, 1) + "\" fill=\"#fafafa\" stroke=\"#999999\"/>\n";
  if (low > high) {
    svg += "<text x=\"" + fixed(x0 + width / 2.0, 1) + "\" y=\"" + fixed(y0 + height / 2.0, 1) +
           "\" font-size=\"12\" text-anchor=\"middle\">no values</text>\n";
    return;
  }
  Axis axis = niceAxis(low, high);
  const int decimals = tickDecimals(axis.step);
  for (double t = axis.low; t <= axis.high + axis.step * 0.01; t += axis.step) {
    double y = y0 + height * (axis.high - t) / (axis.high - axis.low);
    svg += "<line x1=\"" + fixed(x0, 1) + "\" x2=\"" + fixed(x0 + width, 1) + "\" y1=\"" + fixed(y, 1) + "\" y2=\"" +
           fixed(y, 1) + "\" stroke=\"#dddddd\"/>\n";
    double shown = std::fabs(t) < axis.step * 1e-6 ? 0.0 : t;
    svg += "<text x=\"" + fixed(x0 - 5.0, 1) + "\" y=\"" + fixed(y + 4.0, 1) +
           "\" font-size=\"10\" text-anchor=\"end\">" + fixed(shown, decimals) + "</text>\n";
  }
  static const char kInitials[] = "JFMAMJJASOND";
  for (int m = 1; m <= 12; ++m) {
    double x = x0 + width * (static_cast<double>(m) - 0.5) / 12.0;
    svg += "<text x=\"" + fixed(x, 1) + "\" y=\"" + fixed(y0 + height + 16.0, 1) +
           "\" font-size=\"10\" text-anchor=\"middle\">" + std::string(1, kInitials[m - 1]) + "</text>\n";
  }
  drawSeries(svg, q.observed, x0, width, y0, height, axis, kObservedColour, false, true);
  drawSeries(svg, q.generated, x0, width, y0, height, axis, kGeneratedColour, true, false);
}

void drawLegend(std::string& svg, double left, double top, const std::string& observedName,
                const std::string& generatedName) {
  const double x = left + kPlotLeft, y = top + kPlotTop + 20.0;
  svg += "<text x=\"" + fixed(x, 1) + "\" y=\"" + fixed(top + 16.0, 1) +
         "\" font-size=\"14\" font-weight=\"bold\">Legend</text>\n";
  struct Entry {
    const char* colour;
    bool dashed, filled;
    std::string text, file;
  } entries[] = {{kObservedColour, false, true, "observed", observedName},
                 {kGeneratedColour, true, false, "generated", generatedName}};
  double row = y;
  for (const Entry& e : entries) {
    svg += "<line x1=\"" + fixed(x, 1) + "\" x2=\"" + fixed(x + 40.0, 1) + "\" y1=\"" + fixed(row, 1) + "\" y2=\"" +
           fixed(row, 1) + "\" stroke=\"" + e.colour + "\" stroke-width=\"2\"" +
           (e.dashed ? " stroke-dasharray=\"6 3\"" : "") + "/>\n";
    svg += "<circle cx=\"" + fixed(x + 20.0, 1) + "\" cy=\"" + fixed(row, 1) + "\" r=\"3\" stroke=\"" + e.colour +
           "\" stroke-width=\"1.5\" fill=\"" + (e.filled ? e.colour : "white") + "\"/>\n";
    svg += "<text x=\"" + fixed(x + 48.0, 1) + "\" y=\"" + fixed(row + 4.0, 1) + "\" font-size=\"12\">" + e.text +
           "</text>\n";
    // The name and its period on two lines, to stay inside the cell.
    size_t split = e.file.find(" (");
    std::string lines[] = {e.file.substr(0, split), split == std::string::npos ? "" : e.file.substr(split + 1)};
    for (int k = 0; k < 2; ++k)
      svg += "<text x=\"" + fixed(x, 1) + "\" y=\"" + fixed(row + 20.0 + 13.0 * k, 1) +
             "\" font-size=\"10\" fill=\"#555555\">" + escapeXml(lines[k]) + "</text>\n";
    row += 62.0;
  }
  svg += "<text x=\"" + fixed(x, 1) + "\" y=\"" + fixed(row, 1) +
         "\" font-size=\"10\" fill=\"#555555\">x axis: month, January to December</text>\n";
  svg += "<text x=\"" + fixed(x, 1) + "\" y=\"" + fixed(row + 14.0, 1) +
         "\" font-size=\"10\" fill=\"#555555\">wet day: at least 0.1 mm</text>\n";
}

}  // namespace

std::string formatComparisonFigure(const std::vector<ComparedQuantity>& quantities, const std::string& observedName,
                                   const std::string& generatedName) {
  const double width = 2.0 * kMargin + kColumns * kPanelWidth;
  const double height = kTitleHeight + kMargin + kRows * kPanelHeight;
  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                    fixed(width, 0) + "\" height=\"" + fixed(height, 0) + "\" viewBox=\"0 0 " + fixed(width, 0) + " " +
                    fixed(height, 0) + "\" font-family=\"DejaVu Sans, Arial, sans-serif\">\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  svg += "<text x=\"" + fixed(kMargin, 1) +
         "\" y=\"30\" font-size=\"20\" font-weight=\"bold\">Monthly statistics: observed against generated</text>\n";
  svg += "<text x=\"" + fixed(kMargin, 1) + "\" y=\"52\" font-size=\"12\" fill=\"#555555\">" +
         escapeXml(observedName) + " against " + escapeXml(generatedName) + "</text>\n";
  size_t cell = 0;
  for (const ComparedQuantity& q : quantities) {
    if (cell >= static_cast<size_t>(kColumns * kRows) - 1) break;  // the last cell holds the legend
    double left = kMargin + static_cast<double>(cell % kColumns) * kPanelWidth;
    double top = kTitleHeight + static_cast<double>(cell / kColumns) * kPanelHeight;
    drawPanel(svg, q, left, top);
    ++cell;
  }
  const size_t legendCell = static_cast<size_t>(kColumns * kRows) - 1;
  drawLegend(svg, kMargin + static_cast<double>(legendCell % kColumns) * kPanelWidth,
             kTitleHeight + static_cast<double>(legendCell / kColumns) * kPanelHeight, observedName, generatedName);
  svg += "</svg>\n";
  return svg;
}

}  // namespace kova::stats
