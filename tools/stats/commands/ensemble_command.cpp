// kova-stats ensemble: realizations of one run that share no random numbers.
#include "tools/stats/commands/option_table.h"
#include "tools/stats/commands/subcommand.h"
#include "tools/stats/simulation/ensemble.h"

namespace kova::stats {

namespace {

constexpr const char* kEnsembleUsage = R"(usage: kova-stats ensemble DIR --members N [--run NAME] [--streams FAMILY]

Turns a run of the kova working directory DIR into N runs NAME0001,
NAME0002, ... of the same station: the run's record, repeated with its own
run name and realization 1 to N after the wind number (such as
'NAME0001' 1 1 1 1 PCG32). Members share no random number with each other
or with a run that names no realization, so they are independent
realizations of the same climate. Only KOVARUN.DAT changes; the members
read the run's site, statistics and wind files. The run names keep at
least four digits (more when N has more), cutting the run's name to fit
20 characters.

The run's site file must not ask for generator cycles: a realization
replaces them.

Options:
  --members N        number of members, 1 or more (required)
  --run NAME         the run to turn into members (default: the first)
  --streams FAMILY   pcg32 (the default: 1048576 realizations of any length)
                     or minstd (kova's built-in generator: 735 realizations
                     of at most 300 years)
)";

// The count is checked here, but the run itself is looked up by writeEnsemble, which receives an
// empty run name when --run is not given; the usage text promises the first run in that case.
int runEnsemble(const std::vector<std::string>& arguments, std::ostream& out, std::ostream&) {
  // Zero stands for "not given": the option accepts 1 or more, so 0 can't come from the command
  // line.
  int members = 0;
  std::string run;
  StreamFamily family = kEnsembleFamily;
  const std::vector<std::string> positional =
      parseOptions(arguments, {wholeOption("--members", members, 1), textOption("--run", run),
                               familyOption("--streams", family)});
  if (positional.size() != 1) throw UsageError("ensemble needs one working directory, DIR");
  if (members == 0) throw UsageError("ensemble needs --members N");
  // This check waits until all options are read, because --streams may follow --members and the
  // limit depends on the family. By the limits in the usage text, 736 members fail with minstd but
  // pass with pcg32. The last argument of ensembleProblem is the run length in years; the length
  // isn't known here, so 1 stands in, whereas init passes its --years.
  if (members > realizationCapacity(family))
    throw UsageError("--members " + std::to_string(members) + ": " + ensembleProblem(members, family, 1));
  writeEnsemble(positional[0], members, run, family, out);
  return 0;
}

}  // namespace

const Subcommand kEnsembleCommand = {"ensemble", "independent realizations of a run: members with their own streams",
                                     kEnsembleUsage, false, runEnsemble};

}  // namespace kova::stats
