#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "app/console.h"

namespace kova {

// Exit statuses of the kova program (its --help and the README list them).
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitSystemFailure = 1;  // an output could not be written, or another system failure
inline constexpr int kExitUsageError = 2;     // bad or missing input, or a command line that is not understood

// What the command line asks for. With no arguments: one pass over the run
// control file in the current directory, as the program has always done.
struct CommandLine {
  bool help = false;
  bool version = false;
  bool check = false;     // read and report the inputs, run nothing
  std::string directory;  // where to run; empty for the current directory
  std::string shard;      // --shard K/N as given; empty: every run
  std::string shards;     // --shards N as given, for --list
  bool list = false;      // print each run's shard instead of making runs
  bool oneThread = false;  // daily records made on the program's own thread
  std::string realization;  // --realization K as given: of runs whose record names none
  std::string streams;      // --streams FAMILY as given
  bool dailyExtra = false;  // also write NAME.XDY, the snow and erosivity of each day
  std::string network;      // --network FILE: the runs are its stations
  std::string error;      // why the arguments are not understood; empty when they are
};

// `arguments` exclude the program name. Touches no file.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// The kova program behind its command line, without its process: `arguments`
// exclude the program name; help and version go to `out`, usage errors to
// `err`; the runs themselves write to standard output as they always have.
// Nothing is opened or created before the arguments are understood and the
// directory is entered. Returns the exit status.
int runCommandLine(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);
// The same with the console the runs write to (their run lines, the stop
// message, the pause), so that a caller in another program's process, such
// as the Python module, keeps them off that process's descriptors.
int runCommandLine(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                   const Console& runConsole);

}  // namespace kova
