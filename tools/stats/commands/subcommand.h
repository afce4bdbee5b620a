#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "tools/stats/base/stops.h"

namespace kova::stats {

// One kova-stats subcommand. `run` gets the arguments after the subcommand's
// name, prints its report to `out` and warnings to `err`, and returns the
// exit status; it throws UsageError for a bad command line and Stop
// for bad input. `usage` opens the text `kova-stats NAME --help` prints.
struct Subcommand {
  const char* name;
  const char* summary;  // one line for `kova-stats --help`
  const char* usage;
  bool readsSeries;  // takes --format and --min-values; its help describes series
  int (*run)(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);
};

// The subcommands, each in its own file.
extern const Subcommand kDeriveCommand;
extern const Subcommand kCompareCommand;
extern const Subcommand kInitCommand;
extern const Subcommand kInitNetworkCommand;
extern const Subcommand kCompareNetworkCommand;
extern const Subcommand kScenarioCommand;
extern const Subcommand kExportCommand;
extern const Subcommand kEnsembleCommand;

}  // namespace kova::stats
