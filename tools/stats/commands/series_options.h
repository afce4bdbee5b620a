#pragma once

#include <ostream>
#include <string>

#include "tools/stats/analysis/monthly_summary.h"
#include "tools/stats/commands/option_table.h"
#include "tools/stats/series/observed_series.h"

namespace kova::stats {

// How the subcommands that read daily series read and summarize them
// (--format and --min-values).
struct SeriesOptions {
  InputFormat format = InputFormat::kDetect;
  SummaryOptions summary;
};

inline constexpr const char* kSeriesOptionsUsage =
    R"(  --format FORMAT    csv, daily or detect (default detect: CSV when the first
                     line holds a comma)
  --min-values N     fewest values a month needs for a quantity; with fewer
                     its fields stay blank and a warning names the month
                     (default 10)
)";

// Adds the series options to a subcommand's table, taking their values into
// `options`.
void addSeriesOptions(OptionTable& table, SeriesOptions& options);

// Prints what was read: the days, their range, and what was skipped.
void reportSeries(const ObservedSeries& series, std::ostream& out);
// Gives months without a mean wind speed the default one (the station files
// need one) and warns once naming how many months got it.
void fillMissingWindWithWarning(const std::string& source, MonthlySummary& summary, std::ostream& err);

// Prints the summary's warnings (months left blank) to `err`.
// Per month, how many observed values the means and deviations of each
// quantity come from (MonthlySummary::counts), as a table under a line
// naming `source`; a quantity the series never has is left out.
std::string formatObservedCounts(const std::string& source, const MonthlySummary& summary);

void reportSummaryWarnings(const std::string& source, const MonthlySummary& summary, std::ostream& err);

}  // namespace kova::stats
