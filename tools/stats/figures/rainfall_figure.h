#pragma once

#include <string>

#include "tools/stats/analysis/rainfall_statistics.h"

namespace kova::stats {

// Four panels side by side from (left, top), each panelWidth x panelHeight:
// wet-day amount SD, p90 and p99; wet spells' p90, p99 and share of 1-day
// spells; the same of dry spells, each row by season and for the year, the
// generated value and its band over the blocks as long as the observed
// record in percent of the observed value (so that rows of any unit share
// one axis; the observed is 100); and the 1- and 5-day return levels of
// the peaks over threshold against the return period, the observed fit
// with its 90 % interval (the target's) and the generated with the band of
// the blocks' levels. Bands from kFewestBlocks blocks on (block_bands.h).
void drawRainfallPanels(std::string& svg, const RainfallComparison& comparison, double left, double top,
                        double panelWidth, double panelHeight);

}  // namespace kova::stats
