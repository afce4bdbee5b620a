#include "tools/stats/command_line.h"

#include <charconv>
#include <filesystem>
#include <optional>

#include "tools/stats/comparison.h"
#include "tools/stats/monthly_summary.h"
#include "tools/stats/observed_series.h"
#include "tools/stats/station_files.h"
#include "tools/stats/stats_error.h"

namespace kova::stats {

namespace {

constexpr const char* kUsage = R"(usage: kova-stats [options] OBSERVED
       kova-stats --compare OBSERVED GENERATED [--csv FILE] [--svg FILE]

Derives a station's monthly statistics file and monthly wind file for kova
from an observed daily series, or compares two daily series month by month.

OBSERVED and GENERATED are daily series: either a CSV file with a header row
(columns date, precipitation, temp_max, temp_min, wind; optional radiation,
humidity, dew_point, wind_direction; other columns are ignored) or records in
the measured daily weather layout (2X,3I4,6F6.0), such as a kova .DLY file.
Blank values, NA, and codes of 999 or more are missing and skipped.

Options:
  --name TEXT        station name for the first header line
                     (default: the input file name without its extension)
  --stats FILE       monthly statistics file to write (default STATS.DAT)
  --wind FILE        monthly wind file to write (default WIND.DAT)
  --format FORMAT    csv, daily or detect (default detect: CSV when the first
                     line holds a comma)
  --min-values N     fewest values a month needs for a quantity; with fewer
                     its fields stay blank and a warning names the month
                     (default 10)
  --compare OBSERVED GENERATED
                     print observed and generated monthly statistics side by
                     side with their differences, and write them as CSV and
                     as an SVG figure
  --csv FILE         comparison CSV to write (default comparison.csv)
  --svg FILE         comparison figure to write (default comparison.svg)
  -h, --help         show this text
)";

struct Options {
  std::vector<std::string> inputs;
  bool compare = false;
  bool help = false;
  std::string name;
  std::string statsFile = "STATS.DAT";
  std::string windFile = "WIND.DAT";
  std::string csvFile = "comparison.csv";
  std::string svgFile = "comparison.svg";
  InputFormat format = InputFormat::kDetect;
  SummaryOptions summary;
};

class UsageError : public StatsError {
 public:
  using StatsError::StatsError;
};

Options parseArguments(const std::vector<std::string>& args) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw UsageError("option " + a + " needs a value");
      return args[++i];
    };
    if (a == "-h" || a == "--help") {
      o.help = true;
    } else if (a == "--compare") {
      o.compare = true;
    } else if (a == "--name") {
      o.name = value();
    } else if (a == "--stats") {
      o.statsFile = value();
    } else if (a == "--wind") {
      o.windFile = value();
    } else if (a == "--csv") {
      o.csvFile = value();
    } else if (a == "--svg") {
      o.svgFile = value();
    } else if (a == "--format") {
      const std::string& f = value();
      if (f == "csv") o.format = InputFormat::kCsv;
      else if (f == "daily") o.format = InputFormat::kDailyFixed;
      else if (f == "detect") o.format = InputFormat::kDetect;
      else throw UsageError("--format takes csv, daily or detect, not '" + f + "'");
    } else if (a == "--min-values") {
      const std::string& n = value();
      int v = 0;
      auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), v);
      if (ec != std::errc() || end != n.data() + n.size() || v < 1)
        throw UsageError("--min-values takes a whole number of at least 1, not '" + n + "'");
      o.summary.minimumValues = v;
    } else if (a.size() > 1 && a[0] == '-') {
      throw UsageError("unknown option " + a);
    } else {
      o.inputs.push_back(a);
    }
  }
  if (o.help) return o;
  const size_t wanted = o.compare ? 2 : 1;
  if (o.inputs.size() != wanted)
    throw UsageError(o.compare ? "--compare needs two files, OBSERVED and GENERATED"
                               : "expected one input file, OBSERVED");
  return o;
}

void reportSeries(const ObservedSeries& s, std::ostream& out, std::ostream& err) {
  const SkipCounts& k = s.skipped;
  out << s.source << ": " << s.days.size() << " dated days from " << isoDate(s.days.front().date) << " to "
      << isoDate(s.days.back().date) << "; rows without a date skipped: " << k.rowsWithoutDate
      << "; missing values skipped: precipitation " << k.precipitation << ", temperature " << k.temperature
      << " (and " << k.inconsistentTemperature << " days with minimum above maximum), wind " << k.windSpeed;
  if (s.hasRadiation) out << ", radiation " << k.radiation;
  if (s.hasHumidity || s.hasDewPoint) out << ", humidity " << k.humidity;
  out << "\n";
  for (const std::string& note : s.notes) out << s.source << ": " << note << "\n";
  (void)err;
}

void reportWarnings(const std::string& source, const MonthlySummary& summary, std::ostream& err) {
  for (const std::string& w : summary.warnings) err << "kova-stats: warning: " << source << ": " << w << "\n";
}

int deriveStation(const Options& o, std::ostream& out, std::ostream& err) {
  const std::string& input = o.inputs[0];
  ObservedSeries series = readObservedSeries(input, o.format);
  reportSeries(series, out, err);
  MonthlySummary summary = summarizeMonthly(series, o.summary);
  reportWarnings(input, summary, err);
  if (series.hasDewPoint && summary.dewPoint.any()) {
    float largest = -1e30f;
    for (int m = 1; m <= 12; ++m)
      if (summary.dewPoint[m]) largest = std::max(largest, *summary.dewPoint[m]);
    if (largest <= 1.0f)
      err << "kova-stats: warning: " << input
          << ": no monthly mean dew point above 1 C; kova will read line 15 as relative humidity\n";
  }
  std::string name = o.name.empty() ? std::filesystem::path(input).stem().string() : o.name;
  std::string statistics = formatStatisticsFile(summary, name);
  std::string wind = formatWindFile(summary, name);
  writeFileAtomically(o.statsFile, statistics);
  writeFileAtomically(o.windFile, wind);
  out << "wrote " << o.statsFile << " and " << o.windFile << "\n";
  return 0;
}

int compareSeries(const Options& o, std::ostream& out, std::ostream& err) {
  ObservedSeries observed = readObservedSeries(o.inputs[0], o.format);
  ObservedSeries generated = readObservedSeries(o.inputs[1], o.format);
  reportSeries(observed, out, err);
  reportSeries(generated, out, err);
  MonthlySummary a = summarizeMonthly(observed, o.summary);
  MonthlySummary b = summarizeMonthly(generated, o.summary);
  reportWarnings(o.inputs[0], a, err);
  reportWarnings(o.inputs[1], b, err);
  auto describe = [](const ObservedSeries& s, const MonthlySummary& m) {
    return s.source + " (" + std::to_string(m.daysUsed) + " days, " + isoDate(m.first) + " to " + isoDate(m.last) +
           ")";
  };
  std::vector<ComparedQuantity> quantities = compareSummaries(a, b);
  std::string observedName = describe(observed, a), generatedName = describe(generated, b);
  std::string csv = formatComparisonCsv(quantities);
  std::string svg = formatComparisonFigure(quantities, observedName, generatedName);
  out << "\n" << formatComparisonTable(quantities, observedName, generatedName);
  writeFileAtomically(o.csvFile, csv);
  writeFileAtomically(o.svgFile, svg);
  out << "\nwrote " << o.csvFile << " and " << o.svgFile << "\n";
  return 0;
}

}  // namespace

int runStatsTool(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  try {
    Options options = parseArguments(arguments);
    if (options.help) {
      out << kUsage;
      return 0;
    }
    return options.compare ? compareSeries(options, out, err) : deriveStation(options, out, err);
  } catch (const UsageError& e) {
    err << "kova-stats: " << e.what() << "\n(kova-stats --help shows the usage)\n";
    return kExitUsageError;
  } catch (const StatsError& e) {
    err << "kova-stats: " << e.what() << "\n";
    return kExitInputError;
  }
}

}  // namespace kova::stats
