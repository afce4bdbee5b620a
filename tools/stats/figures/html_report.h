#pragma once

#include <string>
#include <vector>

#include "tools/stats/analysis/comparison.h"
#include "tools/stats/analysis/monthly_summary.h"
#include "tools/stats/analysis/rainfall_statistics.h"
#include "tools/stats/analysis/validation.h"
#include "tools/stats/series/observed_series.h"

namespace kova::stats {

// What `compare --html` puts on its page, besides what it computes itself.
struct HtmlReportInput {
  const ObservedSeries& observed;
  const ObservedSeries& generated;
  const SummaryOptions& summary;
  const std::vector<ComparedQuantity>& quantities;
  const ValidationResults& validation;
  std::string observedName, generatedName;  // with their days and periods
  std::string textReport;                   // the whole text report, how the series were read first
  std::vector<std::string> commands;        // the command lines that made it
  const RainfallComparison* rainfall = nullptr;  // its panels, when given
};

// One HTML page that needs nothing else (figures inline as SVG, no script,
// nothing fetched): the station and series, the calibration targets met or
// not, a panel per monthly quantity and the validation panels, each with
// the band of the generated series cut into blocks as long as the observed
// record, the monthly tables, the whole text report, and the commands: the
// run the .OUT beside the generated .DLY names, and `commands`.
std::string formatHtmlReport(const HtmlReportInput& input);

// The generated series cut into consecutive blocks of `days` days (a
// remainder shorter than that is left out), each summarized month by month.
std::vector<MonthlySummary> summarizeBlocks(const ObservedSeries& series, size_t days, const SummaryOptions& options);

// One calibration target: the relative or absolute difference of a
// generated quantity from the observed, and its limit.
struct CalibrationTarget {
  std::string what;
  double value = 0;  // percent, or C for temperatures
  double limit = 0;
  const char* unit = "%";
  bool met = false;
  bool available = false;  // both sides have the quantity
};

// Annual wet days and precipitation within 3%, each month's within 8%,
// whole-series mean dry- and wet-spell lengths within 10%, monthly mean
// temperatures within 1 C (the targets of docs/validation.md).
std::vector<CalibrationTarget> calibrationTargets(const std::vector<ComparedQuantity>& quantities,
                                                  const ValidationResults& validation);

}  // namespace kova::stats

namespace kova::stats {

// The words as one shell command line, quoted where the shell needs it.
std::string shellCommand(const std::vector<std::string>& words);

}  // namespace kova::stats
