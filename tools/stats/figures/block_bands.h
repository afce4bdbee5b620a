#pragma once

#include <optional>
#include <vector>

#include "tools/stats/figures/svg_plot.h"

namespace kova::stats {

// The bands of the figures: how far a quantity of the generated series
// strays over its blocks as long as the observed record, from the 5 % to
// the 95 % quantile of the blocks' values, where there are enough blocks
// for these quantiles to be more than the extremes.
inline constexpr double kBandLow = 0.05, kBandHigh = 0.95;
inline constexpr size_t kFewestBlocks = 5;

struct Band {
  std::optional<double> low, high;
};

// The band of the blocks' curves point by point: curves[k][i] is block k's
// value at point i, NaN where that block has none there.
std::vector<Band> envelopeOf(size_t points, const std::vector<std::vector<double>>& curves);

// One shaded area per run of points that have a band: the upper edge left
// to right, then the lower edge back.
std::vector<PlotSeries> areasOf(const std::vector<double>& x, const std::vector<Band>& band, const char* colour);

}  // namespace kova::stats
