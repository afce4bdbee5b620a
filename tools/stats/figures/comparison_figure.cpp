/*
 * Builds one SVG document that compares observed and generated monthly statistics in a grid of
 * panels. formatComparisonFigure first counts the rows to size the page, then appends to a single
 * string: the heading, a panel per quantity, the legend in the last cell of the monthly grid, and
 * a further row for each optional result whose pointer is not null. The drawing helpers append to
 * that same string, so the order of the calls is the order of the elements, and the closing tag
 * has to come last.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "tools/stats/analysis/comparison.h"
#include "tools/stats/figures/rainfall_figure.h"
#include "tools/stats/figures/svg_plot.h"
#include "tools/stats/figures/temperature_figure.h"
#include "tools/stats/figures/validation_figure.h"

namespace kova::stats {

namespace {

// Figure geometry in SVG user units (pixels).
constexpr int kColumns = 4;
constexpr int kMonthlyRows = 3;
constexpr double kPanelWidth = 300.0;
constexpr double kPanelHeight = 250.0;
constexpr double kTitleHeight = 70.0;
constexpr double kMargin = 20.0;
constexpr double kLegendLeft = 52.0;
constexpr double kLegendTop = 34.0;

// A month's value, or NaN to break the line at a blank month.
PlotSeries monthlySeries(const MonthlyField& field, const char* colour, bool dashed, bool filled) {
  PlotSeries s;
  s.colour = colour;
  s.dashed = dashed;
  s.filled = filled;
  for (int m = 1; m <= 12; ++m)
    s.points.emplace_back(static_cast<double>(m),
                          field[m] ? static_cast<double>(*field[m]) : std::numeric_limits<double>::quiet_NaN());
  return s;
}

void drawMonthlyPanel(std::string& svg, const ComparedQuantity& q, double left, double top) {
  // The range starts inverted, so the first value found sets both ends. If both fields are blank
  // in all twelve months it stays inverted, the test low <= high below fails, and the panel keeps
  // a y range of 0 to 0 without ticks instead of an axis made from the 1e300 start values.
  double low = 1e300, high = -1e300;
  for (const MonthlyField* f : {&q.observed, &q.generated})
    for (int m = 1; m <= 12; ++m)
      if ((*f)[m]) {
        low = std::min(low, static_cast<double>(*(*f)[m]));
        high = std::max(high, static_cast<double>(*(*f)[m]));
      }
  Panel panel{left, top, kPanelWidth, kPanelHeight, q.label, q.description, "", 0.5, 12.5, 0.0, 0.0, {}, {}};
  static const char kInitials[] = "JFMAMJJASOND";
  for (int m = 1; m <= 12; ++m) panel.xTicks.emplace_back(static_cast<double>(m), std::string(1, kInitials[m - 1]));
  if (low <= high) {
    Axis axis = niceAxis(low, high);
    panel.yLow = axis.low;
    panel.yHigh = axis.high;
    panel.yTicks = ticksOf(axis);
  }
  drawPanel(svg, panel,
            {monthlySeries(q.observed, kObservedColour, false, true),
             monthlySeries(q.generated, kGeneratedColour, true, false)});
}

void drawLegend(std::string& svg, double left, double top, const std::string& observedName,
                const std::string& generatedName) {
  // Baselines count from the top of the cell: the entries stand at 54 and 116, the two closing
  // notes at 178 and 192, which keeps the legend inside the 250 units of a panel.
  const double x = left + kLegendLeft, y = top + kLegendTop + 20.0;
  svg += "<text x=\"" + fixed(x, 1) + "\" y=\"" + fixed(top + 16.0, 1) +
         "\" font-size=\"14\" font-weight=\"bold\">Legend</text>\n";
  // Colour, dash and fill repeat what drawMonthlyPanel passes to monthlySeries; a change to one
  // must be made in the other, or the legend no longer matches the curves.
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
    // "run7 (30 years)" becomes "run7" and "(30 years)": split + 1 skips the blank but keeps the
    // parenthesis. Without " (" the whole name stays on the first line, since substr takes npos as
    // the rest of the string, and the second is empty.
    std::string lines[] = {e.file.substr(0, split), split == std::string::npos ? "" : e.file.substr(split + 1)};
    for (int k = 0; k < 2; ++k)
      svg += "<text x=\"" + fixed(x, 1) + "\" y=\"" + fixed(row + 20.0 + 13.0 * k, 1) +
             "\" font-size=\"10\" fill=\"#555555\">" + escapeXml(lines[k]) + "</text>\n";
    row += 62.0;
  }
  svg += "<text x=\"" + fixed(x, 1) + "\" y=\"" + fixed(row, 1) +
         "\" font-size=\"10\" fill=\"#555555\">monthly panels: January to December</text>\n";
  svg += "<text x=\"" + fixed(x, 1) + "\" y=\"" + fixed(row + 14.0, 1) +
         "\" font-size=\"10\" fill=\"#555555\">wet day: at least 0.1 mm</text>\n";
}

}  // namespace

std::string formatComparisonFigure(const std::vector<ComparedQuantity>& quantities, const std::string& observedName,
                                   const std::string& generatedName, const ValidationResults* validation,
                                   const TemperatureComparison* temperatures, const RainfallComparison* rainfall) {
  const int rows = kMonthlyRows + (validation != nullptr ? 1 : 0) + (temperatures != nullptr ? 1 : 0) +
                   (rainfall != nullptr ? 1 : 0);
  const double width = 2.0 * kMargin + kColumns * kPanelWidth;
  // The three monthly rows alone give a page of 1240 by 840; an optional row adds 250, so with all
  // three the height is 1590.
  const double height = kTitleHeight + kMargin + rows * kPanelHeight;
  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                    fixed(width, 0) + "\" height=\"" + fixed(height, 0) + "\" viewBox=\"0 0 " + fixed(width, 0) + " " +
                    fixed(height, 0) + "\" font-family=\"DejaVu Sans, Arial, sans-serif\">\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  svg += "<text x=\"" + fixed(kMargin, 1) +
         "\" y=\"30\" font-size=\"20\" font-weight=\"bold\">Monthly statistics: observed against generated</text>\n";
  svg += "<text x=\"" + fixed(kMargin, 1) + "\" y=\"52\" font-size=\"12\" fill=\"#555555\">" +
         escapeXml(observedName) + " against " + escapeXml(generatedName) + "</text>\n";
  // The last of the 12 cells, index 11, is column 3 of row 2 and so starts at x 920, y 570. It is
  // kept for the legend, which stays there even when fewer quantities leave cells empty before it.
  const size_t legendCell = static_cast<size_t>(kColumns * kMonthlyRows) - 1;
  size_t cell = 0;
  for (const ComparedQuantity& q : quantities) {
    // At most 11 quantities are drawn; later ones are dropped so that they cannot cover the legend
    // or the rows below.
    if (cell >= legendCell) break;
    double left = kMargin + static_cast<double>(cell % kColumns) * kPanelWidth;
    double top = kTitleHeight + static_cast<double>(cell / kColumns) * kPanelHeight;
    drawMonthlyPanel(svg, q, left, top);
    ++cell;
  }
  drawLegend(svg, kMargin + static_cast<double>(legendCell % kColumns) * kPanelWidth,
             kTitleHeight + static_cast<double>(legendCell / kColumns) * kPanelHeight, observedName, generatedName);
  if (validation != nullptr)
    drawValidationPanels(svg, *validation, {}, kMargin, kTitleHeight + kMonthlyRows * kPanelHeight, kPanelWidth,
                         kPanelHeight);
  // The optional rows close up: without validation the temperatures take row 3, and the rainfall
  // follows in row 4, or moves up to row 3 when there are no temperatures either. The row count
  // above must use the same conditions.
  int row = kMonthlyRows + (validation != nullptr ? 1 : 0);
  if (temperatures != nullptr)
    drawTemperaturePanels(svg, *temperatures, kMargin, kTitleHeight + row++ * kPanelHeight, kPanelWidth, kPanelHeight);
  if (rainfall != nullptr)
    drawRainfallPanels(svg, *rainfall, kMargin, kTitleHeight + row * kPanelHeight, kPanelWidth, kPanelHeight);
  svg += "</svg>\n";
  return svg;
}

}  // namespace kova::stats
