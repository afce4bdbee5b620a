#pragma once

#include <string>
#include <vector>

#include "tools/stats/analysis/monthly_summary.h"
#include "tools/stats/analysis/validation.h"

namespace kova::stats {

struct TemperatureComparison;
struct RainfallComparison;

// One monthly quantity of two series side by side.
struct ComparedQuantity {
  std::string label;        // as in the statistics file: "TMX", "PW/D", ...
  std::string description;  // with its unit
  bool annualIsSum = false;  // the year column sums the months (PRCP, DAYP); else it averages them
  int decimals = 2;
  MonthlyField observed, generated;

  // Month 13 is the year. Empty when either side lacks a value.
  std::optional<float> observedAt(int month) const;
  std::optional<float> generatedAt(int month) const;
  std::optional<float> differenceAt(int month) const;  // generated - observed
};

// TMX, TMN, SDMX, SDMN, PRCP, SDRF, SKRF, PW/D, PW/W, DAYP and WSPD.
std::vector<ComparedQuantity> compareSummaries(const MonthlySummary& observed, const MonthlySummary& generated);

// A block per quantity: a row each for observed, generated and the
// difference, a column per month and one for the year.
std::string formatComparisonTable(const std::vector<ComparedQuantity>& quantities, const std::string& observedName,
                                  const std::string& generatedName);

// The CSV header table,quantity,period,observed,generated,difference,
// statistic,p_value and the monthly table's rows: table "monthly", periods
// JAN..DEC and YR, no statistic or p-value.
std::string formatComparisonCsv(const std::vector<ComparedQuantity>& quantities);
// Rows "observed_values,QUANTITY,MONTH,OBSERVED,GENERATED,,," after the
// comparison's: how many values of each series each month's mean and
// deviation of a quantity come from (MonthlySummary::counts), QUANTITY one
// of days (the days of the months the series reaches), TMX, TMN, PRCP,
// SDRF (wet days), PWD (pairs of days, both observed), RAD, RH, DEWPT,
// WSPD and DIR; a quantity neither series has is left out.
std::string formatObservedCountCsvRows(const MonthlySummary& observed, const MonthlySummary& generated);

// One SVG figure, a small panel per quantity: observed and generated
// against the month. With `validation`, a fourth row of panels: wet- and
// dry-spell length distributions, annual maxima against their return
// periods, and a quantile-quantile plot of wet-day amounts. With
// `temperatures`, a last row: temperatures by wet and dry day and
// persistence by season, and the block percentiles of the year-to-year
// quantities (temperature_figure.h). With `rainfall`, a row after it:
// wet-day amounts and spells against the observed with the blocks' bands,
// and the return levels of the peaks over threshold (rainfall_figure.h).
std::string formatComparisonFigure(const std::vector<ComparedQuantity>& quantities, const std::string& observedName,
                                   const std::string& generatedName, const ValidationResults* validation = nullptr,
                                   const TemperatureComparison* temperatures = nullptr,
                                   const RainfallComparison* rainfall = nullptr);

inline constexpr const char* kObservedColour = "#222222";
inline constexpr const char* kGeneratedColour = "#d95f02";

}  // namespace kova::stats
