#pragma once

#include <string>
#include <vector>

#include "tools/stats/analysis/validation.h"

namespace kova::stats {

// The validation panels, each panelWidth x panelHeight at (left, top): wet
// and dry spells (share of spells at least L days long, log scale), annual
// maxima on Gumbel paper with both fitted lines, and a quantile-quantile
// plot of wet-day amounts. With `blocks` (the generated series' blocks as
// long as the observed record, each checked against it; at least
// kFewestBlocks of them) each panel shades their band point by point: the
// blocks' share of spells at least L days long, their Gumbel lines, their
// wet-day quantiles at the observed quantiles.
enum class ValidationPanel { kWetSpells, kDrySpells, kAnnualMaxima, kWetDayAmounts };
inline constexpr ValidationPanel kValidationPanels[] = {ValidationPanel::kWetSpells, ValidationPanel::kDrySpells,
                                                        ValidationPanel::kAnnualMaxima,
                                                        ValidationPanel::kWetDayAmounts};
void drawValidationPanel(std::string& svg, ValidationPanel panel, const ValidationResults& results,
                         const std::vector<ValidationResults>& blocks, double left, double top, double panelWidth,
                         double panelHeight);

// The four side by side from (left, top).
void drawValidationPanels(std::string& svg, const ValidationResults& results,
                          const std::vector<ValidationResults>& blocks, double left, double top, double panelWidth,
                          double panelHeight);

}  // namespace kova::stats
