#pragma once

#include <string>
#include <vector>

#include "records/realization.h"
#include "tools/stats/series/network_series.h"

namespace kova::stats {

// A real number written out in full (such as -122.31 or 1e3); throws
// UsageError naming `option` otherwise.
double parseRealOption(const std::string& option, const std::string& text);
// A whole number of at least `lowest`; throws UsageError naming `option`.
int parseWholeOption(const std::string& option, const std::string& text, int lowest);

// A stream family, minstd or pcg32 in any case; throws UsageError naming
// `option` otherwise.
StreamFamily parseFamilyOption(const std::string& option, const std::string& text);

// Whether an argument is an option name (starts with '-' and is not a number).
bool looksLikeOption(const std::string& argument);

// The value of --units, metric or tenths; throws UsageError otherwise.
GhcnUnits parseGhcnUnits(const std::string& text);

}  // namespace kova::stats
