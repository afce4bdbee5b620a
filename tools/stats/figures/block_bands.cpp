/*
 * Turns the curves of blocks into shaded bands. envelopeOf reduces the values at a point to a low
 * and a high, and areasOf joins neighbouring points that have a band into closed outlines. Low and
 * high are set together, which areasOf relies on when it tests low alone.
 */
#include "tools/stats/figures/block_bands.h"

#include <algorithm>
#include <cmath>

#include "tools/stats/analysis/validation.h"

namespace kova::stats {

std::vector<Band> envelopeOf(size_t points, const std::vector<std::vector<double>>& curves) {
  std::vector<Band> band(points);
  for (size_t i = 0; i < points; ++i) {
    std::vector<double> values;
    for (const std::vector<double>& c : curves)
      if (i < c.size() && std::isfinite(c[i])) values.push_back(c[i]);
    if (values.size() < kFewestBlocks) continue;
    std::sort(values.begin(), values.end());
    band[i] = {quantile(values, kBandLow), quantile(values, kBandHigh)};
  }
  return band;
}

std::vector<PlotSeries> areasOf(const std::vector<double>& x, const std::vector<Band>& band, const char* colour) {
  std::vector<PlotSeries> areas;
  const size_t n = std::min(x.size(), band.size());
  for (size_t i = 0; i < n;) {
    if (!band[i].low) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end + 1 < n && band[end + 1].low) ++end;
    PlotSeries area;
    area.colour = colour;
    area.area = true;
    for (size_t k = i; k <= end; ++k) area.points.emplace_back(x[k], *band[k].high);
    // Testing before decrementing lets the body run from end down to i, even for i = 0, where
    // size_t cannot go below zero.
    for (size_t k = end + 1; k-- > i;) area.points.emplace_back(x[k], *band[k].low);
    areas.push_back(area);
    i = end + 1;
  }
  return areas;
}

}  // namespace kova::stats
