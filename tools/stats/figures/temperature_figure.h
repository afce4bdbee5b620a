#pragma once

#include <string>

#include "tools/stats/analysis/temperature_statistics.h"

namespace kova::stats {

// Three panels side by side from (left, top), each panelWidth x panelHeight,
// a row per quantity and season with the observed and the generated value:
// Tmax and Tmin on wet days less dry days; the lag-1 autocorrelations of
// Tmax and Tmin and their correlation; and where each year-to-year
// quantity's observed value falls among the generated blocks of the
// observed record's length (its block percentile), against the band that
// holds the middle 95% of the blocks.
void drawTemperaturePanels(std::string& svg, const TemperatureComparison& comparison, double left, double top,
                           double panelWidth, double panelHeight);

}  // namespace kova::stats
