// kova-stats ensemble: realizations of one run that share no random numbers.
#include "tools/stats/ensemble.h"
#include "tools/stats/option_values.h"
#include "tools/stats/subcommand.h"

namespace kova::stats {

namespace {

constexpr const char* kEnsembleUsage = R"(usage: kova-stats ensemble DIR --members N [--run NAME]

Turns a run of the kova working directory DIR into N runs NAME01, NAME02, ...
that differ only in their generator cycles, so that they are independent
realizations of the same climate. Writes one site file per member (the run's
site file with 01, 02, ... before its extension and only columns 25-28 of
its fourth line changed), adds them to the site list and puts the member
runs in place of the run in KOVARUN.DAT.

The cycles are chosen so that no two members draw the same random number:
a run with cycles c starts its streams at positions of one random sequence
that grow with c, and each member's ranges are kept apart from the others'.
Long runs leave room for few members (about six of 100 years); the command
says how many fit when N is too many.

Options:
  --members N        number of members, 1 to 99 (required)
  --run NAME         the run to turn into members (default: the first)
)";

int runEnsemble(const std::vector<std::string>& arguments, std::ostream& out, std::ostream&) {
  std::vector<std::string> positional;
  int members = 0;
  std::string run;
  ArgumentCursor cursor(arguments);
  while (!cursor.done()) {
    const std::string& a = cursor.next();
    if (a == "--members") members = parseWholeOption(a, cursor.value(a), 1);
    else if (a == "--run") run = cursor.value(a);
    else if (looksLikeOption(a)) throw UsageError("unknown option " + a);
    else positional.push_back(a);
  }
  if (positional.size() != 1) throw UsageError("ensemble needs one working directory, DIR");
  if (members == 0) throw UsageError("ensemble needs --members N");
  if (members > kMaxMembers) throw UsageError("--members must be at most 99");
  writeEnsemble(positional[0], members, run, out);
  return 0;
}

}  // namespace

const Subcommand kEnsembleCommand = {"ensemble", "independent realizations of a run: members with their own cycles",
                                     kEnsembleUsage, false, runEnsemble};

}  // namespace kova::stats
