#include "app/command_line.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "app/process_signals.h"
#include "app/run_loop.h"
#include "app/sharded_run.h"
#include "generator/realizations.h"
#include "inputs/input_check.h"
#include "reports/run_banner.h"
#include "textio/file_system.h"
#include "textio/layout.h"
#include "textio/stop.h"

#if defined(__linux__)
#include <sched.h>
#endif
#include <thread>

namespace kova {
namespace {

// The options, one row each; the usage text is made from this table, so a
// new option is a new row (and a field of CommandLine for what it sets).
struct Option {
  std::string_view shortName;  // empty when there is none
  std::string_view longName;
  std::string_view valueName;  // empty for an option without a value
  std::string_view help;
  void (*apply)(CommandLine& line, const std::string& value);
};

constexpr Option kOptions[] = {
    {"-C", "--directory", "DIR", "run in DIR instead of the current directory",
     [](CommandLine& line, const std::string& value) { line.directory = value; }},
    {"", "--shard", "K/N", "make only the runs of shard K of N (1 <= K <= N)",
     [](CommandLine& line, const std::string& value) { line.shard = value; }},
    {"", "--shards", "N", "with --list: plan N shards",
     [](CommandLine& line, const std::string& value) { line.shards = value; }},
    {"", "--list", "", "print each run's shard and simulated days, and exit",
     [](CommandLine& line, const std::string&) { line.list = true; }},
    {"", "--realization", "K", "make realization K of the runs that name none",
     [](CommandLine& line, const std::string& value) { line.realization = value; }},
    {"", "--streams", "FAMILY", "with --realization: MINSTD (the default) or PCG32",
     [](CommandLine& line, const std::string& value) { line.streams = value; }},
    {"", "--network", "FILE", "make every run together, as the stations of network FILE",
     [](CommandLine& line, const std::string& value) { line.network = value; }},
    {"", "--one-thread", "", "write the daily records on the program's own thread",
     [](CommandLine& line, const std::string&) { line.oneThread = true; }},
    {"-h", "--help", "", "show this text and exit", [](CommandLine& line, const std::string&) { line.help = true; }},
    {"", "--version", "", "show the version and the build's compiler, and exit",
     [](CommandLine& line, const std::string&) { line.version = true; }},
    {"", "--check", "", "report each input field as a run reads it; write nothing",
     [](CommandLine& line, const std::string&) { line.check = true; }},
    {"", "--daily-extra", "", "also write NAME.XDY, each day's snow and erosivity (EI)",
     [](CommandLine& line, const std::string&) { line.dailyExtra = true; }},
};

constexpr std::string_view kDescription = R"(
Generates daily weather for every run listed in the run control file of the
working directory: the current directory, or DIR with -C.

With --shard K/N it makes only the runs of shard K, so that N processes (on
one machine or on a cluster) can share a run control file, even at the same
time in one directory. Runs that depend on the run before them (wind number
-1, a nearest-station search that finds no station) and runs that write the
same files stay in one shard, and every file is the one a single kova run
writes. A shard without runs writes nothing.

With --network FILE every run is a station of the network FILE describes:
the stations are generated together, day by day, their daily random numbers
correlated as the network's matrices say, each with its own model and its
own outputs (docs/network.md).
)";

constexpr std::string_view kFilesAndStatuses = R"(
Files read, in the working directory:
  KOVARUN.DAT   one run per record: run name, site number, statistics number
                (0: the nearest station), wind number (0: the nearest,
                -1: the previous run's), and optionally on the same line a
                realization (0: none) and its stream family (MINSTD or
                PCG32); a record with site number 0 ends
  KOVAFILE.DAT  the names of the site, statistics and wind list files
  the list files, and the site, monthly statistics, monthly wind and
  measured daily weather files they name

Files written, for a run named NAME, in the working directory:
  NAME.OUT      summary report: station, parameters, yearly and closing tables
  NAME.DLY      one record per simulated day
  NAME.ERR      corrections made to the monthly statistics, missing days
  NAME.XDY      with --daily-extra: each day's snowfall, snow water, snowmelt
                and rainfall erosivity (EI), a record per .DLY record
Each run's name is also written to standard output as the run starts.
Each file is written under a temporary name beside it and renamed into
place when its run has ended, so a name holds a whole file or its old one.

Exit status:
  0  every run made, and every output byte written
  1  an output file could not be written, or another system failure
  2  bad or missing input, or a command line that is not understood
  129, 130, 143  stopped by SIGHUP, SIGINT or SIGTERM (at a day boundary)
With --check: 0 when the inputs are clean, 1 with warnings only, 2 with
errors (a file missing or unreadable, or a value a run would stop on).
)";

// The short name where there is one, so that the usage fits one line. The
// texts are built by appending: GCC 12 at -O3 warns (-Wrestrict, a false
// positive) about a string literal added in front of a std::string.
std::string optionSynopsis(const Option& o) {
  std::string s = "[";
  s.append(o.shortName.empty() ? o.longName : o.shortName);
  if (!o.valueName.empty()) s.append(" ").append(o.valueName);
  return s.append("]");
}

// The synopsis, wrapped to 80 columns under the program name.
std::string usageLine() {
  std::string text = "usage: kova";
  size_t lineStart = 0;
  for (const Option& o : kOptions) {
    const std::string item = optionSynopsis(o);
    if (text.size() - lineStart + 1 + item.size() > 80) {
      text += "\n";
      lineStart = text.size();
      text += "           ";
    }
    text += " " + item;
  }
  return text + "\n";
}

std::string helpText() {
  std::string text = usageLine();
  text += kDescription;
  text += "\nOptions:\n";
  for (const Option& o : kOptions) {
    std::string names = "  ";
    names.append(o.shortName.empty() ? "    " : std::string(o.shortName).append(", "));
    names.append(o.longName);
    if (!o.valueName.empty()) names.append(" ").append(o.valueName);
    names.resize(std::max<size_t>(names.size() + 2, 24), ' ');
    text.append(names).append(o.help).append("\n");
  }
  text += kFilesAndStatuses;
  return text;
}

std::string compilerName() {
#if defined(__clang__)
  std::string version = __clang_version__;
  while (!version.empty() && version.back() == ' ') version.pop_back();
  return "Clang " + version;
#elif defined(__GNUC__)
  return "GCC " __VERSION__;
#else
  return "an unrecognised compiler";
#endif
}

const Option* findOption(std::string_view name) {
  for (const Option& o : kOptions)
    if (name == o.longName || (!o.shortName.empty() && name == o.shortName)) return &o;
  return nullptr;
}

// The report on `out`; each error also on `err`, in the form of a stop.
// Both as they are found: nothing is kept per run record.
int runInputCheck(std::ostream& out, std::ostream& err) {
  InputCheck sinks;
  sinks.onReport = [&](const std::string& line) { out << line << "\n"; };
  sinks.onFinding = [&](const InputCheck::Finding& f) {
    if (f.severity == InputCheck::Severity::kError) {
      out.flush();
      err << "kova: " << f.where << ": " << f.what << "\n";
    }
  };
  const InputCheck check = checkInputs(std::filesystem::current_path(), std::move(sinks));
  errno = 0;
  out.flush();
  if (!out) {
    err << "kova: standard output: cannot write: " << systemReason(errno != 0 ? errno : EIO) << "\n";
    return kExitSystemFailure;
  }
  return check.exitStatus();
}

// The processors this process may run on: under a batch system often one,
// whatever the machine has.
unsigned usableProcessors() {
#if defined(__linux__)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof(set), &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
#endif
  return std::thread::hardware_concurrency();
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  for (size_t i = 0; i < arguments.size(); ++i) {
    std::string_view argument = arguments[i];
    // A long option may carry its value after '=': --directory=DIR.
    std::string_view name = argument;
    std::string attached;
    bool hasAttached = false;
    if (const size_t equals = argument.find('='); argument.starts_with("--") && equals != std::string_view::npos) {
      name = argument.substr(0, equals);
      attached = std::string(argument.substr(equals + 1));
      hasAttached = true;
    }
    const Option* option = findOption(name);
    if (option == nullptr) {
      line.error = argument.starts_with("-") ? "unknown option '" + std::string(argument) + "'"
                                             : "unexpected argument '" + std::string(argument) + "'";
      return line;
    }
    std::string value;
    if (!option->valueName.empty()) {
      if (hasAttached) {
        value = attached;
      } else if (i + 1 < arguments.size()) {
        value = arguments[++i];
      }
      if (value.empty()) {
        line.error = "option " + std::string(name) + " needs a value " + std::string(option->valueName);
        return line;
      }
    } else if (hasAttached) {
      line.error = "option " + std::string(name) + " takes no value";
      return line;
    }
    option->apply(line, value);
  }
  return line;
}

int runCommandLine(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  return runCommandLine(arguments, out, err, Console{});
}

int runCommandLine(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                   const Console& runConsole) {
  const CommandLine line = parseCommandLine(arguments);
  auto usageError = [&](const std::string& what) {
    err << "kova: " << what << "\n" << usageLine() << "(kova --help shows more)\n";
    return kExitUsageError;
  };
  if (!line.error.empty()) return usageError(line.error);
  std::optional<ShardSpec> shard;
  std::optional<int> shardCount;
  std::string shardError;
  if (!line.shard.empty() && !(shard = parseShardSpec(line.shard, shardError))) return usageError(shardError);
  if (!line.shards.empty() && !(shardCount = parseShardCount(line.shards, shardError))) return usageError(shardError);
  if (shard && shardCount && shard->count != *shardCount)
    return usageError("--shard " + line.shard + " and --shards " + line.shards + " disagree");
  if (line.list && !shard && !shardCount) return usageError("--list needs --shards N");
  if (shardCount && !line.list) return usageError("--shards N is for --list; make a shard's runs with --shard K/N");
  Realization realization;
  if (!line.realization.empty()) {
    std::int32_t number = 0;
    if (!parseIntegerField(line.realization, number) || number < 0)
      return usageError("--realization needs a whole number, 0 or more, not '" + line.realization + "'");
    realization.number = number;
  }
  if (!line.streams.empty() && !parseStreamFamily(line.streams, realization.family))
    return usageError("--streams names MINSTD or PCG32, not '" + line.streams + "'");
  if (!line.streams.empty() && line.realization.empty())
    return usageError("--streams goes with --realization K");
  if (std::string problem = realizationProblem(realization, 0); !problem.empty())
    return usageError("--realization " + line.realization + ": " + problem);
  if (!line.network.empty() && (line.check || line.list || shard))
    return usageError("--network makes every run together: it goes with neither --check, --list nor --shard");
  if (line.help) {
    out << helpText();
    return kExitSuccess;
  }
  if (line.version) {
    out << kProgramVersion << "\nbuilt with " << compilerName() << "\n";
    return kExitSuccess;
  }
  if (!line.directory.empty()) {
    std::error_code failure;
    std::filesystem::current_path(line.directory, failure);
    if (failure) return usageError("cannot run in directory '" + line.directory + "': " + failure.message());
  }
  out.flush();
  // Whatever runs out of memory outside the runs' own handling (the check,
  // the plan of the shards) ends the same way as a run that does.
  try {
    diskFileSystem().backgroundWriter().allowThread(!line.oneThread && usableProcessors() > 1);
    if (line.check) return runInputCheck(out, err);
    if (line.list) return listShards(shard ? shard->count : *shardCount, out, err);
    catchInterruptions();
    const RunOptions options{line.dailyExtra};
    if (!line.network.empty())
      return runNetworkProgram(diskFileSystem(), runConsole, line.network, realization, options);
    if (shard) return runShard(*shard, realization, runConsole, options);
    return runProgram(diskFileSystem(), runConsole, {}, realization, options);
  } catch (const std::bad_alloc&) {
    err << "kova: out of memory\n";
  } catch (const Stop& stop) {
    err << "kova: " << escapeControls(stop.message()) << "\n";
    return static_cast<int>(stop.status());
  } catch (const std::exception& e) {
    err << "kova: " << e.what() << "\n";
  }
  return kExitSystemFailure;
}

}  // namespace kova
