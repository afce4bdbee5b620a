#include "tools/stats/commands/command_line.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iostream>
#include <streambuf>
#include <new>

#include "reports/run_banner.h"

#include "textio/stop.h"
#include "tools/stats/commands/series_options.h"
#include "tools/stats/commands/subcommand.h"

namespace kova::stats {

namespace {

// Every subcommand, in the order --help lists them. A new subcommand is one
// file defining its Subcommand and one line here.
const Subcommand* const kSubcommands[] = {
    &kDeriveCommand,
    &kCompareCommand,
    &kCompareNetworkCommand,
    &kInitCommand,
    &kInitNetworkCommand,
    &kScenarioCommand,
    &kExportCommand,
    &kEnsembleCommand,
};

constexpr const char* kIntroduction = R"(usage: kova-stats SUBCOMMAND [options] ARGUMENTS
       kova-stats [options] OBSERVED            (the same as kova-stats derive)
       kova-stats --compare OBSERVED GENERATED  (the same as kova-stats compare)
       kova-stats help [SUBCOMMAND]             (this text, or a subcommand's)
       kova-stats --version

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

Exit status: 0 done; 1 a failure of the system: an output that cannot be
created, written or renamed (the message gives the system's reason), or no
memory; 2 bad input or a bad command line. No output file is ever left
half-written: each appears whole when the command succeeds.
)";

std::string globalUsage() {
  std::string text = kIntroduction;
  for (const Subcommand* s : kSubcommands) {
    std::string name = s->name;
    // A name too long for the column takes a line of its own.
    if (name.size() + 2 > 11)
      name += "\n" + std::string(13, ' ');
    else
      name.resize(11, ' ');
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
  if (!arguments.empty() && arguments[0] == "--version") {
    out << "kova-stats, companion of " << kProgramVersion << "\n";
    return 0;
  }
  if (!arguments.empty() && arguments[0] == "help") {
    if (arguments.size() == 1) {
      out << globalUsage();
      return 0;
    }
    const Subcommand* asked = arguments.size() == 2 ? findSubcommand(arguments[1]) : nullptr;
    if (asked == nullptr) {
      err << "kova-stats: help takes at most one subcommand name, one of:";
      for (const Subcommand* s : kSubcommands) err << " " << s->name;
      err << "\n";
      return kExitUsageError;
    }
    out << subcommandUsage(*asked);
    return 0;
  }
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
    err << "kova-stats: " << escapeControls(e.what()) << "\n(kova-stats help " << command->name
        << " shows the usage)\n";
    return kExitUsageError;
  } catch (const Stop& e) {
    // kova-stats' own stops, and those of kova's readers (a station file of
    // a simulation, a daily file).
    err << "kova-stats: " << escapeControls(e.message()) << "\n";
    return static_cast<int>(e.status());
  } catch (const std::bad_alloc&) {
    // Every structure a command keeps is released by the unwinding, so the
    // message itself has room.
    err << "kova-stats: out of memory\n";
    return kExitSystemFailure;
  }
}

namespace {

// Standard output as a stream that keeps the system's reason of the first
// write that failed (std::cout forgets it).
class StandardOutputBuffer : public std::streambuf {
 public:
  StandardOutputBuffer() { setp(buffer_, buffer_ + sizeof buffer_); }
  ~StandardOutputBuffer() override { sync(); }
  int failure() const { return failure_; }

 protected:
  int overflow(int c) override {
    if (sync() != 0) return traits_type::eof();
    if (c != traits_type::eof()) {
      *pptr() = static_cast<char>(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override {
    const char* at = pbase();
    while (at < pptr() && failure_ == 0) {
      const ssize_t n = ::write(1, at, static_cast<size_t>(pptr() - at));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) failure_ = errno;
      else at += n;
    }
    setp(buffer_, buffer_ + sizeof buffer_);
    return failure_ == 0 ? 0 : -1;
  }

 private:
  char buffer_[1 << 14];
  int failure_ = 0;
};

}  // namespace

int runStatsProgram(const std::vector<std::string>& arguments) {
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
  StandardOutputBuffer buffer;
  std::ostream out(&buffer);
  int status = runStatsTool(arguments, out, std::cerr);
  out.flush();
  if (buffer.failure() != 0) {
    std::cerr << "kova-stats: standard output: cannot write (" << systemReason(buffer.failure()) << ")\n";
    if (status == 0) status = kExitSystemFailure;
  }
  return status;
}

}  // namespace kova::stats
