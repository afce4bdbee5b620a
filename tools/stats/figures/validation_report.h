#pragma once

#include <string>

#include "tools/stats/analysis/validation.h"

namespace kova::stats {

// The validation as text: spells and their length distributions by season,
// Kolmogorov-Smirnov tests by month, t- and F-tests of means and variances,
// the inter-annual variability of precipitation totals, and annual maxima
// with their Gumbel return levels.
std::string formatValidationReport(const ValidationResults& results);

// The same as CSV rows table,quantity,period,observed,generated,difference,
// statistic,p_value (no header; the comparison CSV writes it first).
std::string formatValidationCsvRows(const ValidationResults& results);

}  // namespace kova::stats
