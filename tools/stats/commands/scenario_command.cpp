// kova-stats scenario: a statistics file under a changed climate, or a grid
// of them with a working directory that runs them all.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <sstream>

#include "formats/list_files.h"
#include "formats/site_file.h"
#include "textio/layout.h"
#include "tools/stats/base/input_lines.h"
#include "tools/stats/commands/option_table.h"
#include "tools/stats/commands/subcommand.h"
#include "tools/stats/series/working_directory.h"
#include "tools/stats/simulation/scenario.h"
#include "tools/stats/simulation/station_files.h"

namespace kova::stats {

namespace {

// The defaults and limits in this text are written by hand. They come from GridAxes,
// ScenarioOptions and kMaxGridRuns, so a change there needs one here too.
constexpr const char* kScenarioUsage = R"(usage: kova-stats scenario STATS_IN STATS_OUT --changes CHANGES.csv
       kova-stats scenario STATS_IN OUT_DIR --grid --site SITE --wind WIND
                  [--tmax-delta LIST] [--tmin-delta LIST] [--temperature-delta LIST]
                  [--precipitation-factor LIST] [--wet-days-factor LIST]
                  [--temperature-sd-factor LIST] [--realization K]
                  [--streams FAMILY]

Writes a monthly statistics file changed by deltas and factors (change
factors for a climate scenario). Temperatures shift, precipitation scales,
and the wet-day frequency scales with the transition probabilities and the
amount per wet day kept consistent.

CHANGES.csv has a header row and the columns month (1 to 12, or all),
tmax_delta and tmin_delta (degrees C), precipitation_factor, and optionally
wet_days_factor and temperature_sd_factor (blank: no change). A month's own
row takes precedence over the row for all; months without a row stay.

With --grid, STATS_OUT is a directory that receives one statistics file per
combination of the LIST values (comma-separated, such as 0,1,2), copies of
SITE and WIND (and of the measured daily weather file SITE names, if its
run takes measured data), the list files, a run file KOVARUN.DAT with one
run per combination (G001, G002, ...) and GRID.CSV naming each run's
changes. Every run names the same realization (1 of the PCG32 streams
unless --realization and --streams say otherwise), so all of them draw the
same random numbers and differ only by their changes: comparisons between
them are paired (common random numbers). --realization 0 names none: the
runs then share the site's generator cycles, as kova runs without a
realization do.

Options:
  --changes FILE     the changes, one row per month or for all months
  --grid             write a grid of scenarios into the directory OUT_DIR
  --site FILE        site file for the grid's runs
  --wind FILE        monthly wind file for the grid's runs
  --tmax-delta LIST, --tmin-delta LIST
                     shifts of the mean daily maximum and minimum, C
  --temperature-delta LIST
                     one shift for both (instead of the two above)
  --precipitation-factor LIST, --wet-days-factor LIST,
  --temperature-sd-factor LIST
                     factors (default 1)
  --realization K    the realization of every run of the grid (default 1;
                     0: none)
  --streams FAMILY   its stream family: pcg32 (default) or minstd
)";

// Run names have three digits, G001 to G999, and the statistics files are named after them.
constexpr int kMaxGridRuns = 999;

// The values along each dimension of the grid. Each axis starts with one neutral value, a shift of
// 0 or a factor of 1, so an axis that is not given multiplies the number of runs by 1. When
// sameTemperatureDelta is set, tmax holds the shift for both temperatures and tmin is not read.
struct GridAxes {
  std::vector<float> tmax{0.0f}, tmin{0.0f}, precipitation{1.0f}, wetDays{1.0f}, sd{1.0f};
  bool sameTemperatureDelta = false;
};

// What the command line asked for, in either mode. realizationGiven, anyAxis and the optional
// family record that an option was present, which the defaults alone cannot show: a realization of
// 1 may be typed or implied, and parseScenario refuses the typed one without --grid.
struct ScenarioOptions {
  std::string input, output, changes, site, wind;
  bool grid = false;
  GridAxes axes;
  bool anyAxis = false;
  int realization = 1;
  std::optional<StreamFamily> family;
  bool realizationGiven = false;
};

// Splits a comma-separated list and checks each item: 0,1,2 gives three values. An empty item in
// the middle, as in 1,,2, reaches parseRealOption and is refused there, while a comma at the very
// end adds no item. `factor` selects the rule: factors must be above 0, shifts must lie within 100
// C of zero.
std::vector<float> parseList(const std::string& option, const std::string& text, bool factor) {
  std::vector<float> values;
  std::stringstream items(text);
  std::string item;
  while (std::getline(items, item, ',')) {
    double v = parseRealOption(option, item);
    if (factor && !(v > 0.0)) throw UsageError(option + " takes factors above 0, not " + item);
    // The value is finite as a double here but may not fit a float: 1e39 is beyond the largest
    // one, about 3.4e38.
    if (!std::isfinite(static_cast<float>(v))) throw UsageError(option + " " + item + " is too large for a 32-bit real");
    if (!factor && std::fabs(v) > 100.0)
      throw UsageError(option + " " + item + " C is out of range (at most 100 C either way)");
    values.push_back(static_cast<float>(v));
  }
  if (values.empty()) throw UsageError(option + " needs at least one value");
  return values;
}

// Reads the options first and checks how they combine afterwards, because they may come in any
// order and --grid may follow the options that depend on it. The result is consistent for the
// chosen mode, so runSingle and runGrid do not repeat these checks.
ScenarioOptions parseScenario(const std::vector<std::string>& arguments) {
  ScenarioOptions o;
  bool tmaxOrTmin = false;
  // An axis of the grid: a list of deltas or factors, giving which marks
  // that some axis was asked for.
  auto axis = [&o](const char* option, bool factor, auto take) {
    // The rule holds `o` by reference and the option name as a pointer. Both stay valid because
    // the table is used up inside the parseOptions call below and the names are string literals.
    return valueOption(option, [&o, option, factor, take](const std::string& value) {
      take(parseList(option, value, factor));
      o.anyAxis = true;
    });
  };
  const std::vector<std::string> positional = parseOptions(
      arguments,
      {textOption("--changes", o.changes), setOption("--grid", o.grid, true), textOption("--site", o.site),
       textOption("--wind", o.wind),
       axis("--tmax-delta", false, [&](std::vector<float> v) { o.axes.tmax = std::move(v), tmaxOrTmin = true; }),
       axis("--tmin-delta", false, [&](std::vector<float> v) { o.axes.tmin = std::move(v), tmaxOrTmin = true; }),
       axis("--temperature-delta", false,
            [&](std::vector<float> v) { o.axes.tmax = std::move(v), o.axes.sameTemperatureDelta = true; }),
       axis("--precipitation-factor", true, [&](std::vector<float> v) { o.axes.precipitation = std::move(v); }),
       axis("--wet-days-factor", true, [&](std::vector<float> v) { o.axes.wetDays = std::move(v); }),
       axis("--temperature-sd-factor", true, [&](std::vector<float> v) { o.axes.sd = std::move(v); }),
       valueOption("--realization",
                   [&o](const std::string& value) {
                     o.realization = parseWholeOption("--realization", value, 0), o.realizationGiven = true;
                   }),
       familyOption("--streams", o.family)});
  if (positional.size() != 2) throw UsageError("expected STATS_IN and STATS_OUT (or OUT_DIR with --grid)");
  o.input = positional[0];
  o.output = positional[1];
  // --temperature-delta and --tmax-delta store into the same axis, so with both given the later
  // one would silently win.
  if (tmaxOrTmin && o.axes.sameTemperatureDelta)
    throw UsageError("--temperature-delta replaces --tmax-delta and --tmin-delta; give one or the other");
  if (o.grid) {
    if (!o.changes.empty()) throw UsageError("--grid takes lists of values, not --changes");
    if (o.site.empty() || o.wind.empty()) throw UsageError("--grid needs --site and --wind for its runs");
    // The limit on K depends on the family, so it can be checked only once both options are known.
    // A family that is not given counts as PCG32, the same default that runGrid applies.
    const StreamFamily family = o.family.value_or(StreamFamily::kPcg32);
    if (o.realization > realizationCapacity(family))
      throw UsageError("--realization " + std::to_string(o.realization) + ": the " + streamFamilyName(family) +
                       " streams hold " + std::to_string(realizationCapacity(family)) + " realizations");
    // With realization 0 the runs name no realization, so there is nothing for a stream family to
    // apply to.
    if (o.family && o.realization == 0) throw UsageError("--streams goes with a realization of 1 or more");
  } else {
    if (o.changes.empty()) throw UsageError("scenario needs --changes FILE (or --grid with lists of values)");
    // Options that only the grid uses are refused here rather than ignored, so a forgotten --grid
    // is reported instead of writing a single file.
    if (o.anyAxis || !o.site.empty() || !o.wind.empty() || o.realizationGiven || o.family)
      throw UsageError("lists of values, --site, --wind, --realization and --streams go with --grid");
  }
  return o;
}

void printWarnings(const std::string& source, const std::vector<std::string>& warnings, std::ostream& err) {
  for (const std::string& w : warnings) err << "kova-stats: warning: " << source << ": " << w << "\n";
}

std::string fileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// Rebuilds the file in memory with CRLF after every line, the last one included, so the copy can
// differ from its source in line endings. Holding the text lets runGrid read all its inputs before
// it writes anything.
std::string copyText(const std::string& path) {
  std::string text;
  for (const std::string& line : readInputLines(path)) text += line + "\r\n";
  return text;
}

std::string number(float v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

// Changes one statistics file by the table in --changes. The output is written last, so an
// exception from reading the inputs or applying the change leaves it untouched. The second header
// line is replaced by one naming the source file, without its directory, and the change.
int runSingle(const ScenarioOptions& o, std::ostream& out, std::ostream& err) {
  const StatisticsFile in = readStatisticsFile(o.input);
  const ClimateChange change = readClimateChange(o.changes);
  std::vector<std::string> warnings;
  StatisticsFile changed = applyClimateChange(in, change, o.input, warnings);
  printWarnings(o.input, warnings, err);
  changed.header2 = "SCENARIO OF " + fileName(o.input) + ": " + describeChange(change);
  writeFileAtomically(o.output, formatStatistics(changed));
  out << "wrote " << o.output << "\n";
  return 0;
}

// A realization replaces the generator cycles, and the built-in streams'
// realizations carry runs of limited length: the grid's runs would stop.
void checkSiteTakesRealization(const std::string& path, const std::vector<std::string>& site,
                               const Realization& realization) {
  constexpr int kLine = site_file::kRunParametersLine;
  // kLine counts from 1, so a file of exactly kLine lines is long enough for site[kLine - 1]
  // below. The error points at the first line that is not there.
  if (site.size() < static_cast<size_t>(kLine))
    throw Stop::atLine(ExitStatus::kBadInput, path, static_cast<int>(site.size()) + 1,
                       "the site file ends before line " + std::to_string(kLine));
  std::int32_t years = 0, cycles = 0;
  const std::string& line = site[kLine - 1];
  constexpr FieldColumns kYears = site_file::columnsOf(site_file::RunField::kYears);
  constexpr FieldColumns kCycles = site_file::columnsOf(site_file::RunField::kGeneratorCycles);
  auto columnsText = [](FieldColumns c) { return std::to_string(c.first) + "-" + std::to_string(c.last()); };
  if (!parseIntegerField(kYears.in(line), years))
    throw Stop::atLine(ExitStatus::kBadInput, path, kLine,
                       "years (columns " + columnsText(kYears) + ") is not a number");
  // The cycles field may be absent: a line that ends before its first column leaves cycles at 0,
  // which counts as none. Column numbers start at 1, so a field starting in column 21 needs a line
  // of more than 20 characters.
  if (line.size() > static_cast<size_t>(kCycles.first - 1) && !parseIntegerField(kCycles.in(line), cycles))
    throw Stop::atLine(ExitStatus::kBadInput, path, kLine,
                       "generator cycles (columns " + columnsText(kCycles) + ") is not a number");
  if (cycles > 0)
    throw Stop::atLine(ExitStatus::kBadInput, path, kLine,
                       "the site file asks for " + std::to_string(cycles) + " generator cycles, which realization " +
                           std::to_string(realization.number) +
                           " of the grid replaces: set them to 0, or give --realization 0 to keep them");
  // An empty string means the realization can carry this many years. Otherwise it is a usage
  // error, since the number came from the command line, while the cases above blame a line of the
  // site file.
  if (std::string problem = realizationProblem(realization, years); !problem.empty())
    throw UsageError("--realization " + std::to_string(realization.number) + ": " + problem);
}

// Builds the whole grid in memory, then writes it. Inputs are read and checked first, then each
// combination becomes a statistics text, a list entry, a run and a row of GRID.CSV, and only after
// the last one is the directory created. New checks belong before that point, or a refused grid
// would leave files behind.
int runGrid(const ScenarioOptions& o, std::ostream& out, std::ostream& err) {
  const StatisticsFile in = readStatisticsFile(o.input);
  const GridAxes& g = o.axes;
  const std::vector<float>& tmin = g.sameTemperatureDelta ? std::vector<float>{0.0f} : g.tmin;
  // Three tmax deltas and three precipitation factors with the other axes at their defaults give 3
  // * 1 * 3 * 1 * 1 = 9 runs.
  const size_t count = g.tmax.size() * tmin.size() * g.precipitation.size() * g.wetDays.size() * g.sd.size();
  if (count > kMaxGridRuns)
    throw UsageError("the grid has " + std::to_string(count) + " combinations; at most " +
                     std::to_string(kMaxGridRuns) + " fit the run names G001 to G999");
  const std::string siteName = fileName(o.site), windName = fileName(o.wind);
  checkListName(siteName, "site file name");
  checkListName(windName, "wind file name");
  const std::string siteText = copyText(o.site), windText = copyText(o.wind);
  // A run with measured daily weather also needs the file named on line 6.
  std::string dailyName, dailyText;
  std::optional<Realization> realization;
  // Stays empty for --realization 0. That one state later skips the site check, leaves the
  // realization out of every run and selects the closing message.
  if (o.realization > 0) realization = Realization{o.realization, o.family.value_or(StreamFamily::kPcg32)};
  {
    const std::vector<std::string> site = readInputLines(o.site);
    if (realization) checkSiteTakesRealization(o.site, site, *realization);
    std::int32_t code = 0;
    constexpr FieldColumns kCode = site_file::columnsOf(site_file::RunField::kInputVariablesCode);
    constexpr int kRunLine = site_file::kRunParametersLine, kNameLine = site_file::kDailyWeatherFileLine;
    // A code above 0 means the run takes measured daily data. A file or line too short to hold the
    // code, or a field that is not a number, counts here as taking none, and no daily file is
    // copied.
    if (site.size() >= static_cast<size_t>(kRunLine) &&
        site[kRunLine - 1].size() > static_cast<size_t>(kCode.first - 1) &&
        parseIntegerField(kCode.in(site[kRunLine - 1]), code) && code > 0) {
      // A site file that ends before the name line gives an empty field, which fails the same test
      // as a blank one.
      std::string field = site.size() >= static_cast<size_t>(kNameLine)
                              ? std::string(site_file::kDailyWeatherFileColumns.in(site[kNameLine - 1]))
                              : std::string();
      const size_t a = field.find_first_not_of(' ');
      if (a == std::string::npos)
        throw Stop::atLine(ExitStatus::kBadInput, o.site, kNameLine, "no daily weather file name for measured data");
      // Trims blanks at both ends but keeps any inside the name. For a field with SEA.DLY at
      // offsets 2 to 8 the length is 8 - 2 + 1 = 7.
      dailyName = field.substr(a, field.find_last_not_of(' ') - a + 1);
      // The name is looked up beside the site file, not in the current directory. The copy keeps
      // the name, so the copied site file still matches it.
      dailyText = copyText((std::filesystem::path(o.site).parent_path() / dailyName).string());
    }
  }

  auto target = [&](const std::string& name) { return (std::filesystem::path(o.output) / name).string(); };

  // Every scenario is made before the first file is written, so that one
  // that cannot be leaves the directory as it was.
  std::vector<std::pair<std::string, std::string>> statisticsFiles;
  std::vector<ListEntry> statisticsList;
  std::vector<RunEntry> runs;
  std::string table = "run,statistics_file,tmax_delta,tmin_delta,precipitation_factor,wet_days_factor,temperature_sd_factor\n";
  int index = 0;
  // The sd factor varies fastest and the tmax delta slowest. With tmax deltas 0,1 and
  // precipitation factors 1,1.1, G001 and G002 have delta 0 with factors 1 and 1.1, and G003 and
  // G004 have delta 1 with the same two. Reordering the loops would give the run names other
  // meanings.
  for (float tx : g.tmax)
    for (float tn : tmin)
      for (float pf : g.precipitation)
        for (float wf : g.wetDays)
          for (float sf : g.sd) {
            ++index;
            char name[16];
            std::snprintf(name, sizeof name, "G%03d", index);
            ClimateChange change;
            // Every month gets the same change, unlike --changes, which can set months apart.
            for (MonthChange& c : change.months)
              c = {tx, g.sameTemperatureDelta ? tx : tn, pf, wf, sf};
            std::vector<std::string> warnings;
            StatisticsFile changed;
            try {
              changed = applyClimateChange(in, change, o.input, warnings);
            } catch (const Stop& e) {
              // The message from applyClimateChange cannot say which combination failed, so the
              // run name and its values are added. One failing combination ends the whole grid.
              throw Stop(ExitStatus::kBadInput,
                         std::string(e.what()) + " (grid run " + name + ": tmax delta " + number(tx) + ", tmin delta " +
                             number(g.sameTemperatureDelta ? tx : tn) + ", precipitation factor " + number(pf) +
                             ", wet-days factor " + number(wf) + ", temperature sd factor " + number(sf) + ")");
            }
            // Only the first run's warnings are printed, so a large grid does not print a set for
            // each of its runs.
            if (index == 1) printWarnings(o.input, warnings, err);
            changed.header2 = "SCENARIO " + std::string(name) + " OF " + fileName(o.input) + ": " + describeChange(change);
            const std::string file = std::string(name) + ".STA";
            statisticsFiles.push_back({file, formatStatistics(changed)});
            statisticsList.push_back({index, file});
            // The 1, index and 1 match the entry numbers in the site, statistics and wind lists
            // written below: every run shares one site and one wind file and has its own
            // statistics file.
            runs.push_back({name, 1, index, 1, realization});
            // Columns must stay in the order of the header row above. With no axis given, the only
            // row is G001,G001.STA,0,0,1,1,1.
            table += std::string(name) + "," + file + "," + number(tx) + "," +
                     number(g.sameTemperatureDelta ? tx : tn) + "," + number(pf) + "," + number(wf) + "," +
                     number(sf) + "\n";
          }
  std::error_code ec;
  // A directory that already exists is no error here, so a grid can be written into one.
  std::filesystem::create_directories(o.output, ec);
  if (ec) throw Stop(ExitStatus::kSystemFailure, o.output + ": cannot create directory (" + ec.message() + ")");
  for (const auto& [file, text] : statisticsFiles) writeFileAtomically(target(file), text);
  writeFileAtomically(target(siteName), siteText);
  // dailyName is empty when the site takes no measured data, and there is then nothing to copy.
  if (!dailyName.empty()) writeFileAtomically(target(dailyName), dailyText);
  writeFileAtomically(target(windName), windText);
  writeFileAtomically(target("SITES.LST"), formatStationList({{1, siteName}}));
  writeFileAtomically(target("STATS.LST"), formatStationList(statisticsList));
  writeFileAtomically(target("WIND.LST"), formatStationList({{1, windName}}));
  // This list names the three list files just written, so their names must be the same in both
  // places.
  writeFileAtomically(target(kFileListFileName), formatFileList({"SITES.LST", "STATS.LST", "WIND.LST"}));
  writeFileAtomically(target("GRID.CSV"), table);
  // The run file comes last, after the statistics, site, wind and list files that its runs depend
  // on.
  writeFileAtomically(target(kRunControlFileName), formatRunControl(runs));
  out << "wrote " << count << " scenarios and their runs to " << o.output << " (run kova there)\n";
  if (realization)
    out << "every run is on realization " << realization->number << " of the " << streamFamilyName(realization->family)
        << " streams: the runs draw the same random numbers and differ only by their changes (paired comparisons)\n";
  else
    out << "no run names a realization: the runs share the streams of the site's generator cycles and differ only "
           "by their changes (paired comparisons)\n";
  return 0;
}

// The command line is parsed and checked in full before either mode opens a file.
int runScenario(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  const ScenarioOptions o = parseScenario(arguments);
  return o.grid ? runGrid(o, out, err) : runSingle(o, out, err);
}

}  // namespace

// The rest of this code sits in an unnamed namespace, so this entry is how the program reaches it.
const Subcommand kScenarioCommand = {"scenario", "change-factor climate scenarios, one file or a grid of runs",
                                     kScenarioUsage, false, runScenario};

}  // namespace kova::stats
