#include "tools/stats/figures/validation_figure.h"

#include <algorithm>
#include <cmath>

#include "tools/stats/analysis/comparison.h"
#include "tools/stats/figures/svg_plot.h"

namespace kova::stats {

namespace {

constexpr int kMostDaysPlotted = 60;  // the spell panels' axis ends at the longest spell, or here
constexpr size_t kMostQuantiles = 500;

// log10 of the percent of spells at least L days long (Kaplan-Meier),
// L = 1.. as far as any spell reaches (and the axis goes).
PlotSeries exceedance(const SpellDistribution& lengths, int lastDay, const char* colour, bool dashed, bool filled) {
  PlotSeries s;
  s.colour = colour;
  s.dashed = dashed;
  s.filled = filled;
  s.markerRadius = 2.0;
  if (lengths.spells == 0) return s;
  for (int length = 1; length <= lastDay; ++length) {
    const double atLeast = lengths.atLeast(length);
    if (atLeast <= 0.0) break;
    s.points.emplace_back(static_cast<double>(length), std::log10(100.0 * atLeast));
  }
  return s;
}

void spellPanel(std::string& svg, const SpellComparison& c, bool wet, double left, double top, double width,
                double height) {
  const int longest = std::min(std::max({c.observed.longest, c.generated.longest, 5}), kMostDaysPlotted);
  Axis days = niceAxis(0.0, static_cast<double>(longest));
  Panel panel{left, top, width, height, wet ? "Wet spells" : "Dry spells",
              "percent of spells lasting at least L days", "L, days", 0.0, days.high, -2.0, 2.0, ticksOf(days),
              {{-2.0, "0.01"}, {-1.0, "0.1"}, {0.0, "1"}, {1.0, "10"}, {2.0, "100"}}};
  drawPanel(svg, panel,
            {exceedance(c.observedLengths, longest, kObservedColour, false, true),
             exceedance(c.generatedLengths, longest, kGeneratedColour, true, false)});
}

// Points at Gringorten positions on the Gumbel reduced variate, and the
// fitted line across the axis.
void maximaSeries(std::vector<PlotSeries>& series, const AnnualMaxima& m, double uLow, double uHigh,
                  const char* colour, bool dashed, bool filled) {
  std::vector<double> sorted = m.maxima;
  std::sort(sorted.rbegin(), sorted.rend());
  std::vector<double> periods = gringortenReturnPeriods(static_cast<long>(sorted.size()));
  PlotSeries points;
  points.colour = colour;
  points.filled = filled;
  points.line = false;
  points.markerRadius = 2.5;
  for (size_t i = 0; i < sorted.size(); ++i) points.points.emplace_back(gumbelReducedVariate(periods[i]), sorted[i]);
  series.push_back(points);
  if (m.fit) {
    PlotSeries line;
    line.colour = colour;
    line.dashed = dashed;
    line.markers = false;
    line.points = {{uLow, m.fit->location + m.fit->scale * uLow}, {uHigh, m.fit->location + m.fit->scale * uHigh}};
    series.push_back(line);
  }
}

// The return-period axis: 1.25 to 200 years, widened to take the smallest
// and the largest maximum of either series, so that every one is drawn (300
// generated years put the largest near 540 years).
std::pair<double, double> returnPeriodAxis(const ValidationResults& r) {
  double uLow = gumbelReducedVariate(1.25), uHigh = gumbelReducedVariate(200.0);
  for (const AnnualMaxima* m : {&r.observedMaxima, &r.generatedMaxima}) {
    if (m->maxima.empty()) continue;
    const std::vector<double> periods = gringortenReturnPeriods(static_cast<long>(m->maxima.size()));
    const double largest = gumbelReducedVariate(periods.front()), smallest = gumbelReducedVariate(periods.back());
    // A margin of a twentieth of the span keeps the outermost markers inside.
    const double margin = 0.05 * (largest - smallest) + 0.1;
    uHigh = std::max(uHigh, largest + margin);
    uLow = std::min(uLow, smallest - margin);
  }
  return {uLow, uHigh};
}

void maximaPanel(std::string& svg, const ValidationResults& r, double left, double top, double width,
                 double height) {
  const auto [uLow, uHigh] = returnPeriodAxis(r);
  std::vector<PlotSeries> series;
  maximaSeries(series, r.observedMaxima, uLow, uHigh, kObservedColour, false, true);
  maximaSeries(series, r.generatedMaxima, uLow, uHigh, kGeneratedColour, true, false);
  double low = 1e300, high = -1e300;
  for (const PlotSeries& s : series)
    for (const auto& [u, x] : s.points) {
      low = std::min(low, x);
      high = std::max(high, x);
    }
  Panel panel{left, top, width, height, "Annual maxima", "daily precipitation, mm; Gumbel fits as lines",
              "return period, years", uLow, uHigh, 0.0, 0.0, {}, {}};
  for (double t : {2.0, 5.0, 10.0, 20.0, 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0})
    if (gumbelReducedVariate(t) <= uHigh) panel.xTicks.emplace_back(gumbelReducedVariate(t), fixed(t, 0));
  if (low <= high) {
    Axis axis = niceAxis(std::max(0.0, low), high);
    panel.yLow = axis.low;
    panel.yHigh = axis.high;
    panel.yTicks = ticksOf(axis);
  }
  // The fitted lines run past the points; keep them to the axis.
  for (PlotSeries& s : series)
    if (!s.markers && s.points.size() == 2) {
      double& u0 = s.points[0].first;
      double& x0 = s.points[0].second;
      double& u1 = s.points[1].first;
      double& x1 = s.points[1].second;
      auto clampEnd = [&](double& u, double& x) {
        const double slope = (x1 - x0) / (u1 - u0);
        if (x < panel.yLow && slope > 0.0) {
          u += (panel.yLow - x) / slope;
          x = panel.yLow;
        } else if (x > panel.yHigh && slope > 0.0) {
          u -= (x - panel.yHigh) / slope;
          x = panel.yHigh;
        }
      };
      clampEnd(u0, x0);
      clampEnd(u1, x1);
    }
  drawPanel(svg, panel, series);
}

void quantilePanel(std::string& svg, const ValidationResults& r, double left, double top, double width,
                   double height) {
  const std::vector<double>& a = r.observedWetAmounts;
  const std::vector<double>& b = r.generatedWetAmounts;
  Panel panel{left, top, width, height, "Wet-day amounts", "quantiles: generated against observed, mm",
              "observed, mm", 0.0, 0.0, 0.0, 0.0, {}, {}};
  std::vector<PlotSeries> series;
  if (!a.empty() && !b.empty()) {
    const size_t n = std::min(a.size(), kMostQuantiles);
    PlotSeries points;
    points.colour = kGeneratedColour;
    points.line = false;
    points.filled = false;
    points.markerRadius = 2.0;
    double high = 0.0;
    for (size_t i = 0; i < n; ++i) {
      const double q = (static_cast<double>(i) + 0.5) / static_cast<double>(n);
      const double x = quantile(a, q), y = quantile(b, q);
      points.points.emplace_back(x, y);
      high = std::max({high, x, y});
    }
    Axis axis = niceAxis(0.0, high);
    panel.xLow = panel.yLow = axis.low;
    panel.xHigh = panel.yHigh = axis.high;
    panel.xTicks = panel.yTicks = ticksOf(axis);
    PlotSeries diagonal;
    diagonal.colour = "#999999";
    diagonal.dashed = true;
    diagonal.markers = false;
    diagonal.points = {{axis.low, axis.low}, {axis.high, axis.high}};
    series.push_back(diagonal);
    series.push_back(points);
  }
  drawPanel(svg, panel, series);
}

}  // namespace

void drawValidationPanels(std::string& svg, const ValidationResults& r, double left, double top, double panelWidth,
                          double panelHeight) {
  spellPanel(svg, r.spells[1][kWholeYear], true, left, top, panelWidth, panelHeight);
  spellPanel(svg, r.spells[0][kWholeYear], false, left + panelWidth, top, panelWidth, panelHeight);
  maximaPanel(svg, r, left + 2.0 * panelWidth, top, panelWidth, panelHeight);
  quantilePanel(svg, r, left + 3.0 * panelWidth, top, panelWidth, panelHeight);
}

}  // namespace kova::stats
