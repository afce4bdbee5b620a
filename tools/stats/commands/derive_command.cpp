// kova-stats derive: the station's statistics and wind files from an
// observed daily series.
#include <algorithm>
#include <filesystem>

#include "tools/stats/commands/series_options.h"
#include "tools/stats/commands/subcommand.h"
#include "tools/stats/simulation/station_files.h"

namespace kova::stats {

namespace {

constexpr const char* kDeriveUsage = R"(usage: kova-stats derive [options] OBSERVED
       kova-stats [options] OBSERVED

Derives a station's monthly statistics file and monthly wind file for kova
from an observed daily series. The statistics are taken straight from the
observations; `kova-stats init` also calibrates them.

Options:
  --name TEXT        station name for the first header line
                     (default: the input file name without its extension)
  --stats FILE       monthly statistics file to write (default STATS.DAT)
  --wind FILE        monthly wind file to write (default WIND.DAT)
)";

// The default file names are repeated in the usage text, so change both together. An empty name
// means that --name was not given and is replaced in runDerive.
struct DeriveOptions {
  std::string input;
  std::string name;
  std::string statsFile = "STATS.DAT";
  std::string windFile = "WIND.DAT";
  SeriesOptions series;
};

// The table's entries write into o while parseOptions runs, and addSeriesOptions adds the shared
// series options to the same table. Arguments that belong to no option come back as the inputs, of
// which there must be exactly one.
DeriveOptions parseDerive(const std::vector<std::string>& arguments) {
  DeriveOptions o;
  OptionTable table = {textOption("--name", o.name), textOption("--stats", o.statsFile),
                       textOption("--wind", o.windFile)};
  addSeriesOptions(table, o.series);
  const std::vector<std::string> inputs = parseOptions(arguments, table);
  if (inputs.size() != 1) throw UsageError("expected one input file, OBSERVED");
  o.input = inputs[0];
  return o;
}

int runDerive(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  const DeriveOptions o = parseDerive(arguments);
  ObservedSeries series = readObservedSeries(o.input, o.series.format);
  reportSeries(series, out);
  MonthlySummary summary = summarizeMonthly(series, o.series.summary);
  out << formatObservedCounts(o.input, summary);
  reportSummaryWarnings(o.input, summary, err);
  fillMissingWindWithWarning(o.input, summary, err);
  // Missing months are skipped and the test looks at the largest monthly mean only. With means
  // from -12.5 to 0.8 the largest is 0.8, so the warning appears; one month at 1.5 is enough to
  // silence it, while exactly 1.0 still warns.
  if (series.hasDewPoint && summary.dewPoint.any()) {
    float largest = -1e30f;
    for (int m = 1; m <= 12; ++m)
      if (summary.dewPoint[m]) largest = std::max(largest, *summary.dewPoint[m]);
    if (largest <= 1.0f)
      err << "kova-stats: warning: " << o.input
          << ": no monthly mean dew point above 1 C; kova will read line 15 as relative humidity\n";
  }
  // stem() drops the directory and the last extension only: data/north.2.csv gives north.2.
  std::string name = o.name.empty() ? std::filesystem::path(o.input).stem().string() : o.name;
  // Both texts are complete before the first write, so an error while formatting leaves earlier
  // files untouched.
  std::string statistics = formatStatisticsFile(summary, name);
  std::string wind = formatWindFile(summary, name);
  writeFileAtomically(o.statsFile, statistics);
  writeFileAtomically(o.windFile, wind);
  out << "wrote " << o.statsFile << " and " << o.windFile << "\n";
  return 0;
}

}  // namespace

const Subcommand kDeriveCommand = {"derive", "statistics and wind files taken straight from observations",
                                   kDeriveUsage, true, runDerive};

}  // namespace kova::stats
