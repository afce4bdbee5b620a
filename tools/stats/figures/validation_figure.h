#pragma once

#include <string>

#include "tools/stats/analysis/validation.h"

namespace kova::stats {

// Four panels side by side from (left, top), each panelWidth x panelHeight:
// wet and dry spells (share of spells at least L days long, log scale),
// annual maxima on Gumbel paper with both fitted lines, and a quantile-
// quantile plot of wet-day amounts.
void drawValidationPanels(std::string& svg, const ValidationResults& results, double left, double top,
                          double panelWidth, double panelHeight);

}  // namespace kova::stats
