#include "tools/stats/figures/validation_figure.h"

#include <algorithm>
#include <cmath>

#include "tools/stats/figures/block_bands.h"
#include "tools/stats/analysis/comparison.h"
#include "tools/stats/figures/svg_plot.h"

namespace kova::stats {

namespace {

constexpr int kMostDaysPlotted = 60;  // the spell panels' axis ends at the longest spell, or here
constexpr size_t kMostQuantiles = 500;
constexpr int kMaximaBandPoints = 41;
// Below the spell panels' axis (0.01%): a block without spells that long.
constexpr double kNoSpellsLog = -3.0;

// log10 of the percent of spells at least L days long (Kaplan-Meier), L = 1
// .. as far as any spell reaches (and the axis goes).
PlotSeries exceedance(const SpellDistribution& lengths, int lastDay, bool observed) {
  PlotSeries s;
  s.colour = observed ? kObservedColour : kGeneratedColour;
  s.dashed = !observed;
  s.filled = observed;
  s.markerRadius = 2.0;
  if (lengths.spells == 0) return s;
  for (int length = 1; length <= lastDay; ++length) {
    const double atLeast = lengths.atLeast(length);
    if (atLeast <= 0.0) break;
    s.points.emplace_back(static_cast<double>(length), std::log10(100.0 * atLeast));
  }
  return s;
}

// The band of the blocks' exceedance curves, taken in percent and shown on
// the log scale; where the 95% block has no spell that long the band ends.
void spellPanel(std::string& svg, const ValidationResults& r, const std::vector<ValidationResults>& blocks, bool wet,
                double left, double top, double width, double height) {
  const SpellComparison& c = r.spells[wet ? 1 : 0][kWholeYear];
  const int longest = std::min(std::max({c.observed.longest, c.generated.longest, 5}), kMostDaysPlotted);
  Axis days = niceAxis(0.0, static_cast<double>(longest));
  Panel panel{left, top, width, height, wet ? "Wet spells" : "Dry spells",
              "percent of spells lasting at least L days", "L, days", 0.0, days.high, -2.0, 2.0, ticksOf(days),
              {{-2.0, "0.01"}, {-1.0, "0.1"}, {0.0, "1"}, {1.0, "10"}, {2.0, "100"}}};
  std::vector<double> x;
  for (int length = 1; length <= longest; ++length) x.push_back(length);
  std::vector<std::vector<double>> curves;
  for (const ValidationResults& b : blocks) {
    const SpellDistribution& d = b.spells[wet ? 1 : 0][kWholeYear].generatedLengths;
    if (d.spells == 0) continue;
    std::vector<double> curve;
    for (int length = 1; length <= longest; ++length) curve.push_back(100.0 * d.atLeast(length));
    curves.push_back(curve);
  }
  std::vector<Band> band = envelopeOf(x.size(), curves);
  for (Band& b : band) {
    if (!b.high || *b.high <= 0.0) {
      b = {};
      continue;
    }
    b.high = std::log10(*b.high);
    b.low = *b.low > 0.0 ? std::log10(*b.low) : kNoSpellsLog;
  }
  std::vector<PlotSeries> series = areasOf(x, band, kGeneratedColour);
  series.push_back(exceedance(c.observedLengths, longest, true));
  series.push_back(exceedance(c.generatedLengths, longest, false));
  drawPanel(svg, panel, series);
}

// Points at Gringorten positions on the Gumbel reduced variate, and the
// fitted line across the axis.
void maximaSeries(std::vector<PlotSeries>& series, const AnnualMaxima& m, double uLow, double uHigh, bool observed) {
  std::vector<double> sorted = m.maxima;
  std::sort(sorted.rbegin(), sorted.rend());
  std::vector<double> periods = gringortenReturnPeriods(static_cast<long>(sorted.size()));
  PlotSeries points;
  points.colour = observed ? kObservedColour : kGeneratedColour;
  points.filled = observed;
  points.line = false;
  points.markerRadius = 2.5;
  for (size_t i = 0; i < sorted.size(); ++i) points.points.emplace_back(gumbelReducedVariate(periods[i]), sorted[i]);
  series.push_back(points);
  if (m.fit) {
    PlotSeries line;
    line.colour = points.colour;
    line.dashed = !observed;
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
    const double margin = 0.05 * (largest - smallest) + 0.1;
    uHigh = std::max(uHigh, largest + margin);
    uLow = std::min(uLow, smallest - margin);
  }
  return {uLow, uHigh};
}

// The band of the Gumbel lines fitted to each block's annual maxima: where
// the fitted line of a record as long as the observed one may lie. The
// axis stays that of the points and the two whole-series lines; the band
// is cut at the frame where it runs beyond.
void maximaPanel(std::string& svg, const ValidationResults& r, const std::vector<ValidationResults>& blocks, double left,
                 double top, double width, double height) {
  const auto [uLow, uHigh] = returnPeriodAxis(r);
  std::vector<PlotSeries> series;
  maximaSeries(series, r.observedMaxima, uLow, uHigh, true);
  maximaSeries(series, r.generatedMaxima, uLow, uHigh, false);
  double low = 1e300, high = -1e300;
  for (const PlotSeries& s : series)
    for (const auto& [u, v] : s.points) {
      low = std::min(low, v);
      high = std::max(high, v);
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
      auto clampEnd = [&](double& u, double& v) {
        const double slope = (x1 - x0) / (u1 - u0);
        if (v < panel.yLow && slope > 0.0) {
          u += (panel.yLow - v) / slope;
          v = panel.yLow;
        } else if (v > panel.yHigh && slope > 0.0) {
          u -= (v - panel.yHigh) / slope;
          v = panel.yHigh;
        }
      };
      clampEnd(u0, x0);
      clampEnd(u1, x1);
    }
  std::vector<double> u;
  for (int i = 0; i < kMaximaBandPoints; ++i)
    u.push_back(uLow + (uHigh - uLow) * static_cast<double>(i) / static_cast<double>(kMaximaBandPoints - 1));
  std::vector<std::vector<double>> curves;
  for (const ValidationResults& b : blocks) {
    const std::optional<GumbelFit>& fit = b.generatedMaxima.fit;
    if (!fit) continue;
    std::vector<double> curve;
    for (double v : u) curve.push_back(fit->location + fit->scale * v);
    curves.push_back(curve);
  }
  std::vector<PlotSeries> withBand = areasOf(u, envelopeOf(u.size(), curves), kGeneratedColour);
  withBand.insert(withBand.end(), series.begin(), series.end());
  drawPanel(svg, panel, withBand);
}

// The band of the blocks' quantiles of wet-day amounts at each observed
// quantile: the quantile-quantile curve a record as long as the observed
// one draws by chance.
void quantilePanel(std::string& svg, const ValidationResults& r, const std::vector<ValidationResults>& blocks,
                   double left, double top, double width, double height) {
  const std::vector<double>& a = r.observedWetAmounts;
  const std::vector<double>& b = r.generatedWetAmounts;
  Panel panel{left, top, width, height, "Wet-day amounts", "quantiles: generated against observed, mm",
              "observed, mm", 0.0, 0.0, 0.0, 0.0, {}, {}};
  std::vector<PlotSeries> series;
  if (!a.empty() && !b.empty()) {
    const size_t n = std::min(a.size(), kMostQuantiles);
    std::vector<double> levels, x;
    for (size_t i = 0; i < n; ++i) {
      levels.push_back((static_cast<double>(i) + 0.5) / static_cast<double>(n));
      x.push_back(quantile(a, levels.back()));
    }
    std::vector<std::vector<double>> curves;
    for (const ValidationResults& block : blocks) {
      const std::vector<double>& amounts = block.generatedWetAmounts;
      if (amounts.empty()) continue;
      std::vector<double> curve;
      for (double q : levels) curve.push_back(quantile(amounts, q));
      curves.push_back(curve);
    }
    const std::vector<Band> band = envelopeOf(n, curves);
    PlotSeries points;
    points.colour = kGeneratedColour;
    points.line = false;
    points.filled = false;
    points.markerRadius = 2.0;
    double high = 0.0;
    for (size_t i = 0; i < n; ++i) {
      const double y = quantile(b, levels[i]);
      points.points.emplace_back(x[i], y);
      high = std::max({high, x[i], y});
      if (band[i].high) high = std::max(high, *band[i].high);
    }
    Axis axis = niceAxis(0.0, high);
    panel.xLow = panel.yLow = axis.low;
    panel.xHigh = panel.yHigh = axis.high;
    panel.xTicks = panel.yTicks = ticksOf(axis);
    series = areasOf(x, band, kGeneratedColour);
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

void drawValidationPanel(std::string& svg, ValidationPanel panel, const ValidationResults& r,
                         const std::vector<ValidationResults>& blocks, double left, double top, double width,
                         double height) {
  switch (panel) {
    case ValidationPanel::kWetSpells: return spellPanel(svg, r, blocks, true, left, top, width, height);
    case ValidationPanel::kDrySpells: return spellPanel(svg, r, blocks, false, left, top, width, height);
    case ValidationPanel::kAnnualMaxima: return maximaPanel(svg, r, blocks, left, top, width, height);
    case ValidationPanel::kWetDayAmounts: return quantilePanel(svg, r, blocks, left, top, width, height);
  }
}

void drawValidationPanels(std::string& svg, const ValidationResults& r, const std::vector<ValidationResults>& blocks,
                          double left, double top, double panelWidth, double panelHeight) {
  double x = left;
  for (ValidationPanel p : kValidationPanels) {
    drawValidationPanel(svg, p, r, blocks, x, top, panelWidth, panelHeight);
    x += panelWidth;
  }
}

}  // namespace kova::stats
