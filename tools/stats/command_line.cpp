#include "tools/stats/command_line.h"

#include <algorithm>

#include "textio/stop.h"
#include "tools/stats/series_options.h"
#include "tools/stats/subcommand.h"

namespace kova::stats {

namespace {

// Every subcommand, in the order --help lists them. A new subcommand is one
// file defining its Subcommand and one line here.
const Subcommand* const kSubcommands[] = {
    &kDeriveCommand,
    &kCompareCommand,
    &kInitCommand,
    &kScenarioCommand,
    &kExportCommand,
    &kEnsembleCommand,
};

constexpr const char* kIntroduction = R"(usage: kova-stats SUBCOMMAND [options] ARGUMENTS
       kova-stats [options] OBSERVED            (the same as kova-stats derive)
       kova-stats --compare OBSERVED GENERATED  (the same as kova-stats compare)

Companion of the kova weather generator: builds a station from an observed
daily series and compares generated series with observed ones.

Subcommands:
)";

constexpr const char* kSeriesDescription = R"(
Daily series (OBSERVED, GENERATED) are either a CSV file with a header row
(columns date, precipitation, temp_max, temp_min; optional wind, radiation,
humidity, dew_point, wind_direction; GHCN-Daily names DATE, PRCP, TMAX, TMIN,
AWND in metric units are accepted too; other columns are ignored; fields may
be quoted as RFC 4180 allows) or records in the measured daily weather layout
(2X,3I4,6F6.0), such as a kova .DLY file. Blank values, NA, and codes of 999
or more are missing and skipped. Without wind speeds the wind file gets
3 m/s, a placeholder, and a warning says so.
)";

constexpr const char* kClosing = R"(  -h, --help         show this text

Exit status: 0 done, 1 bad input or an output that cannot be written (no
output file is left half-written), 2 bad command line.
)";

std::string globalUsage() {
  std::string text = kIntroduction;
  for (const Subcommand* s : kSubcommands) {
    std::string name = s->name;
    name.resize(std::max<size_t>(name.size() + 2, 11), ' ');
    text += "  " + name + s->summary + "\n";
  }
  text += "\n`kova-stats SUBCOMMAND --help` describes one subcommand.\n";
  text += kSeriesDescription;
  text += "\nOptions for the subcommands that read daily series:\n";
  text += kSeriesOptionsUsage;
  text += kClosing;
  return text;
}

std::string subcommandUsage(const Subcommand& s) {
  std::string text = s.usage;
  if (s.readsSeries) {
    text += kSeriesDescription;
    text += "\nOptions for reading the series:\n";
    text += kSeriesOptionsUsage;
  }
  text += kClosing;
  return text;
}

const Subcommand* findSubcommand(const std::string& name) {
  for (const Subcommand* s : kSubcommands)
    if (name == s->name) return s;
  return nullptr;
}

bool asksForHelp(const std::vector<std::string>& arguments) {
  return std::any_of(arguments.begin(), arguments.end(),
                     [](const std::string& a) { return a == "-h" || a == "--help"; });
}

}  // namespace

int runStatsTool(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  // The subcommand is the first argument; without one, the arguments are
  // derive's, or compare's when --compare is among them.
  const Subcommand* command = arguments.empty() ? nullptr : findSubcommand(arguments[0]);
  std::vector<std::string> rest;
  if (command != nullptr) {
    rest.assign(arguments.begin() + 1, arguments.end());
  } else if (std::find(arguments.begin(), arguments.end(), "--compare") != arguments.end()) {
    command = &kCompareCommand;
    std::copy_if(arguments.begin(), arguments.end(), std::back_inserter(rest),
                 [](const std::string& a) { return a != "--compare"; });
  } else {
    if (asksForHelp(arguments)) {
      out << globalUsage();
      return 0;
    }
    command = &kDeriveCommand;
    rest = arguments;
  }
  if (asksForHelp(rest)) {
    out << subcommandUsage(*command);
    return 0;
  }
  try {
    return command->run(rest, out, err);
  } catch (const UsageError& e) {
    err << "kova-stats: " << e.what() << "\n(kova-stats " << command->name << " --help shows the usage)\n";
    return kExitUsageError;
  } catch (const StatsError& e) {
    err << "kova-stats: " << e.what() << "\n";
    return kExitInputError;
  } catch (const Stop& e) {
    // A file kova's own readers could not read (a station file of a
    // simulation, a daily file).
    err << "kova-stats: " << escapeControls(e.message()) << "\n";
    return kExitInputError;
  }
}

}  // namespace kova::stats
