// Outputs appear whole or not at all: a run writes under temporary names
// and renames its files into place once it has ended. A run that stops (bad
// input, a failed write, a signal) leaves the earlier files of its names as
// they were, and after SIGKILL only temporaries remain, which the next run
// of those names removes.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/memory_run.h"
#include "support/run_directory.h"

namespace kova::testing {
namespace {
namespace fs = std::filesystem;

const fs::path kMinimal = fs::path(KOVA_EXAMPLES_DIR) / "minimal";

void writeFile(const RunDirectory& dir, const std::string& name, const std::string& content) {
  std::ofstream(dir.path() / name, std::ios::binary) << content;
}

// What the outputs of the example's first run held after a complete run.
struct Earlier {
  std::string out, dly, err;
};
Earlier earlierOutputs(const RunDirectory& dir) {
  return {dir.read("FARM1.OUT"), dir.read("FARM1.DLY"), dir.read("FARM1.ERR")};
}
void expectUntouched(const RunDirectory& dir, const Earlier& e) {
  EXPECT_EQ(dir.read("FARM1.OUT"), e.out);
  EXPECT_EQ(dir.read("FARM1.DLY"), e.dly);
  EXPECT_EQ(dir.read("FARM1.ERR"), e.err);
}

// ---------------------------------------------------------------- a rerun that stops

struct Breakage {
  const char* name;
  const char* file;
  std::string content;  // empty: the file is removed
  int status;
};

void PrintTo(const Breakage& c, std::ostream* os) { *os << c.name; }

class RerunThatStops : public ::testing::TestWithParam<Breakage> {};

// The working directory was run once; one station is broken and it is run
// again. The earlier complete files of the run that stops stay as they were.
TEST_P(RerunThatStops, KeepsTheEarlierOutputs) {
  const Breakage& c = GetParam();
  RunDirectory dir(std::string("rerun-") + c.name);
  dir.copyFrom(kMinimal);
  ASSERT_EQ(dir.run().exitStatus, 0);
  const Earlier earlier = earlierOutputs(dir);
  ASSERT_FALSE(earlier.dly.empty());
  if (c.content.empty()) fs::remove(dir.path() / c.file);
  else writeFile(dir, c.file, c.content);
  RunDirectory::Result result = dir.run();
  EXPECT_EQ(result.exitStatus, c.status) << result.standardError;
  expectUntouched(dir, earlier);
  EXPECT_EQ(temporariesIn(dir.path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Stations, RerunThatStops,
    ::testing::Values(Breakage{"siteMissingFromItsList", "SITES.LST", "2 SITE1.DAT\r\n", 2},
                      Breakage{"siteFileMissing", "SITE1.DAT", "", 2},
                      Breakage{"statisticsFileCut", "STATS1.DAT", "TITLE\r\nTITLE\r\n", 2},
                      Breakage{"windNotInItsList", "KOVARUN.DAT", "'FARM1' 1 1 9\r\n'STOP' 0 0 0\r\n", 2}),
    [](const auto& info) { return std::string(info.param.name); });

// The daily extra file is one of the run's outputs like the others: a rerun
// that stops keeps the earlier one and leaves no temporary of it.
TEST(WholeOutputs, DailyExtraFileOfARerunThatStopsKeepsItsEarlierBytes) {
  RunDirectory dir("whole-daily-extra");
  dir.copyFrom(kMinimal);
  RunDirectory::RunOptions options;
  options.arguments = {"--daily-extra"};
  ASSERT_EQ(dir.runWith(options).exitStatus, 0);
  const std::string earlier = dir.read("FARM1.XDY");
  ASSERT_FALSE(earlier.empty());
  fs::remove(dir.path() / "SITE1.DAT");
  EXPECT_EQ(dir.runWith(options).exitStatus, 2);
  EXPECT_EQ(dir.read("FARM1.XDY"), earlier);
  EXPECT_EQ(temporariesIn(dir.path()), std::vector<std::string>{});
}

// A write that fails on the disk: the file of that name keeps what it held.
TEST(WholeOutputs, FileSizeLimitKeepsTheEarlierFiles) {
  RunDirectory dir("whole-size-limit");
  dir.copyFrom(kMinimal);
  ASSERT_EQ(dir.run().exitStatus, 0);
  const Earlier earlier = earlierOutputs(dir);
  RunDirectory::RunOptions options;
  options.fileSizeLimit = 8 * 1024;  // the summary report of a run is larger
  RunDirectory::Result result = dir.runWith(options);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.standardError, "kova: FARM1.OUT: cannot write: File too large\n");
  expectUntouched(dir, earlier);
  EXPECT_EQ(temporariesIn(dir.path()), std::vector<std::string>{});
}

// A rename that fails: status 1 and the system's reason; no temporary left.
TEST(WholeOutputs, RenameFailureEndsWithStatusOne) {
  MemoryFileSystem files;
  loadDirectory(files, kMinimal);
  files.failRenames("FARM2.ERR", EIO);
  RunDirectory::Result result = runInMemory(files);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_TRUE(std::regex_match(result.standardError,
                               std::regex("kova: FARM2\\.ERR: cannot rename FARM2\\.ERR\\.kova-tmp\\.[^ ]+\\.[0-9]+\\.[0-9]+ "
                                          "to FARM2\\.ERR: Input/output error\n")))
      << result.standardError;
  EXPECT_TRUE(files.exists("FARM1.DLY")) << "the first run had ended";
  EXPECT_FALSE(files.exists("FARM2.ERR"));
  for (const std::string& name : files.names()) EXPECT_EQ(name.find(".kova-tmp."), std::string::npos) << name;
}

// Consecutive runs of one name write one set of files: it is put in place
// when the last of them has ended, and a later run reads it whole.
TEST(WholeOutputs, ContinuedFilesArePutInPlaceWhenTheLastRunOfTheNameEnds) {
  MemoryFileSystem files;
  loadDirectory(files, kMinimal);
  files.add("KOVARUN.DAT", "'AB' 1 1 1\r\n' AB' 1 1 1\r\n'STOP' 0 0 0\r\n");
  ASSERT_EQ(runInMemory(files).exitStatus, 0);
  const std::string both = files.content("AB.DLY");
  MemoryFileSystem single;
  loadDirectory(single, kMinimal);
  single.add("KOVARUN.DAT", "'AB' 1 1 1\r\n'STOP' 0 0 0\r\n");
  ASSERT_EQ(runInMemory(single).exitStatus, 0);
  EXPECT_EQ(both.size(), 2 * single.content("AB.DLY").size());
}

// ---------------------------------------------------------------- stale temporaries

std::string hostName() {
  char name[256] = {};
  ::gethostname(name, sizeof name - 1);
  return name;
}

// A process id no process can have (above the largest pid_max of Linux).
constexpr const char* kEndedProcess = "99999999";

TEST(StaleTemporaries, TheNextRunOfTheNameRemovesItsOwnOnly) {
  RunDirectory dir("stale");
  dir.copyFrom(kMinimal);
  const std::string host = hostName();
  ASSERT_FALSE(host.empty());
  const std::string own = "FARM1.DLY.kova-tmp." + host + "." + kEndedProcess + ".3";
  const std::vector<std::string> kept = {
      "FARM1.DLY.kova-tmp.other-host." + std::string(kEndedProcess) + ".3",         // another machine's
      "FARM1.DLY.kova-tmp." + host + "." + std::to_string(::getpid()) + ".1",      // a process that runs
      "FARM1.DLY.kova-tmp." + host + ".x.1",                                       // not a process id
      "FARM1.DLY.kova-tmp." + host + "." + kEndedProcess + ".3.bak",               // something else
      "FARM1.DLY.bak",
      "OTHER.DLY.kova-tmp." + host + "." + kEndedProcess + ".3",                   // no run writes OTHER
  };
  writeFile(dir, own, "stale");
  for (const std::string& name : kept) writeFile(dir, name, "keep");
  ASSERT_EQ(dir.run().exitStatus, 0);
  EXPECT_FALSE(dir.exists(own));
  for (const std::string& name : kept) EXPECT_EQ(dir.read(name), "keep") << name;
  EXPECT_EQ(temporariesIn(dir.path()).size(), kept.size() - 1) << "FARM1.DLY.bak has no marker";
}

// ---------------------------------------------------------------- signals

// kova started in `dir` without waiting for it; standard output to a file.
pid_t startKova(const RunDirectory& dir, const std::vector<std::string>& arguments = {}) {
  std::vector<const char*> argv = {KOVA_BINARY};
  for (const std::string& a : arguments) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
    auto redirect = [](const char* file, int fd, int flags) {
      int opened = ::open(file, flags, 0644);
      if (opened < 0 || ::dup2(opened, fd) < 0) ::_exit(127);
      ::close(opened);
    };
    redirect("/dev/null", 0, O_RDONLY);
    redirect(".stdout", 1, O_WRONLY | O_CREAT | O_TRUNC);
    redirect(".stderr", 2, O_WRONLY | O_CREAT | O_TRUNC);
    for (int s : {SIGTERM, SIGINT, SIGHUP}) ::signal(s, SIG_DFL);
    ::execv(KOVA_BINARY, const_cast<char* const*>(argv.data()));
    ::_exit(127);
  }
  return child;
}

// Waits until standard output holds `text` (the echo line of a run that
// has started); false after 20 seconds.
bool awaitOutput(const RunDirectory& dir, const std::string& text) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    if (dir.read(".stdout").find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

int waitFor(pid_t child) {
  int status = 0;
  ::waitpid(child, &status, 0);
  return status;
}

// A directory whose second run (LONG) takes long enough to be interrupted:
// the first run (FARM1) ends at once, the second simulates 9999 years.
// LONG's files of an earlier complete run are there beforehand.
void prepareLongRun(const RunDirectory& dir) {
  dir.copyFrom(kMinimal);
  std::string site = dir.read("SITE1.DAT");
  writeFile(dir, "SITE2.DAT", site.replace(site.find("   31990"), 8, "99991990"));
  writeFile(dir, "SITES.LST", "1 SITE1.DAT\r\n2 SITE2.DAT\r\n");
  writeFile(dir, "KOVARUN.DAT", "'FARM1' 1 1 1\r\n'LONG' 2 1 1\r\n'STOP' 0 0 0\r\n");
  for (const char* name : {"LONG.OUT", "LONG.DLY", "LONG.ERR"}) writeFile(dir, name, std::string("earlier ") + name);
}

void expectLongRunUntouched(const RunDirectory& dir) {
  for (const char* name : {"LONG.OUT", "LONG.DLY", "LONG.ERR"})
    EXPECT_EQ(dir.read(name), std::string("earlier ") + name) << name;
}

struct Interruption {
  const char* name;
  int signal;
};

void PrintTo(const Interruption& c, std::ostream* os) { *os << c.name; }

class InterruptedRun : public ::testing::TestWithParam<Interruption> {};

TEST_P(InterruptedRun, StopsCleanlyAtADayBoundary) {
  const Interruption& c = GetParam();
  RunDirectory dir(std::string("interrupted-") + c.name);
  prepareLongRun(dir);
  const pid_t child = startKova(dir);
  ASSERT_TRUE(awaitOutput(dir, "ASTN    LONG"));
  ::kill(child, c.signal);
  const int status = waitFor(child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself";
  EXPECT_EQ(WEXITSTATUS(status), 128 + c.signal);
  EXPECT_EQ(dir.read(".stderr"),
            std::string("kova: stopped by ") + c.name + "; the outputs of the run it interrupted were not written\n");
  EXPECT_NE(dir.read("FARM1.OUT").find("SUMMARY TABLE"), std::string::npos) << "the completed run is kept";
  expectLongRunUntouched(dir);
  EXPECT_EQ(temporariesIn(dir.path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedRun,
                         ::testing::Values(Interruption{"SIGTERM", SIGTERM}, Interruption{"SIGINT", SIGINT},
                                           Interruption{"SIGHUP", SIGHUP}),
                         [](const auto& info) { return std::string(info.param.name); });

// SIGKILL cannot be caught: the earlier files are intact and only
// temporaries remain; the next run of those names removes them.
TEST(KilledRun, LeavesOnlyTemporariesThatTheNextRunRemoves) {
  RunDirectory dir("killed");
  prepareLongRun(dir);
  const pid_t child = startKova(dir);
  ASSERT_TRUE(awaitOutput(dir, "ASTN    LONG"));
  // The echo line comes just before FARM1's outputs take their names and
  // LONG's three are created: wait for those three.
  auto longTemporaries = [&] {
    int count = 0;
    for (const std::string& name : temporariesIn(dir.path())) count += name.rfind("LONG.", 0) == 0 ? 1 : 0;
    return count;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (longTemporaries() < 3 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ::kill(child, SIGKILL);
  const int status = waitFor(child);
  ASSERT_TRUE(WIFSIGNALED(status));
  expectLongRunUntouched(dir);
  std::vector<std::string> left = temporariesIn(dir.path());
  ASSERT_EQ(left.size(), 3u);
  for (const std::string& name : left) EXPECT_EQ(name.rfind("LONG.", 0), 0u) << name;

  writeFile(dir, "KOVARUN.DAT", "'LONG' 1 1 1\r\n'STOP' 0 0 0\r\n");
  ASSERT_EQ(dir.run().exitStatus, 0);
  EXPECT_EQ(temporariesIn(dir.path()), std::vector<std::string>{});
  EXPECT_NE(dir.read("LONG.OUT").find("SUMMARY TABLE"), std::string::npos);
}

// ---------------------------------------------------------------- a network that stops

// A network is one run of all its stations: a stop anywhere (a station that
// cannot be prepared, stations that cannot line up, a failed write, a
// signal) leaves every station's earlier files as they were, including the
// stations prepared before the stop, and no temporary of any.

const fs::path kNetwork = fs::path(KOVA_EXAMPLES_DIR) / "network" / "built";
const char* const kNetworkRuns[] = {"EXNORTH", "EXRIVER", "EXVALLEY", "EXSOUTH"};
const std::vector<std::string> kNetworkArguments = {"--network", "NETWORK.DAT", "--realization", "1"};

std::map<std::string, std::string> networkOutputs(const RunDirectory& dir) {
  std::map<std::string, std::string> outputs;
  for (const char* run : kNetworkRuns)
    for (const char* suffix : {".OUT", ".DLY", ".ERR"}) outputs[std::string(run) + suffix] = dir.read(std::string(run) + suffix);
  return outputs;
}

void expectNetworkUntouched(const RunDirectory& dir, const std::map<std::string, std::string>& earlier) {
  for (const auto& [name, bytes] : earlier) EXPECT_TRUE(dir.read(name) == bytes) << name << " changed";
}

// `from` replaced by `to` in a file of the directory.
void replaceIn(const RunDirectory& dir, const std::string& name, const std::string& from, const std::string& to) {
  std::string text = dir.read(name);
  const size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << name << ": " << from;
  writeFile(dir, name, text.replace(at, from.size(), to));
}

struct NetworkBreakage {
  const char* name;
  std::function<void(const RunDirectory&)> breakIt;
  long fileSizeLimit;  // -1: none
  int status;
  const char* message;  // on standard error
  bool pauses;          // the pause after a missing wind station
};

void PrintTo(const NetworkBreakage& c, std::ostream* os) { *os << c.name; }

class NetworkRerunThatStops : public ::testing::TestWithParam<NetworkBreakage> {};

TEST_P(NetworkRerunThatStops, KeepsEveryStationsEarlierOutputs) {
  const NetworkBreakage& c = GetParam();
  RunDirectory dir(std::string("network-rerun-") + c.name);
  dir.copyFrom(kNetwork);
  ASSERT_EQ(dir.runWith(kNetworkArguments).exitStatus, 0);
  const std::map<std::string, std::string> earlier = networkOutputs(dir);
  for (const auto& [name, bytes] : earlier) ASSERT_FALSE(bytes.empty()) << name;
  c.breakIt(dir);
  RunDirectory::RunOptions options;
  options.arguments = kNetworkArguments;
  options.fileSizeLimit = c.fileSizeLimit;
  RunDirectory::Result result = dir.runWith(options);
  EXPECT_EQ(result.exitStatus, c.status) << result.standardError;
  EXPECT_NE(result.standardError.find(c.message), std::string::npos) << result.standardError;
  EXPECT_EQ(result.standardOutput.find("Press Enter to end the program.") != std::string::npos, c.pauses)
      << result.standardOutput;
  expectNetworkUntouched(dir, earlier);
  EXPECT_EQ(temporariesIn(dir.path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Stations, NetworkRerunThatStops,
    ::testing::Values(
        NetworkBreakage{"thirdStatisticsFileCut",
                        [](const RunDirectory& d) { writeFile(d, "EXVALLEY.STA", "TITLE\r\nTITLE\r\n"); }, -1, 2,
                        "kova: EXVALLEY.STA, line 3: ", false},
        NetworkBreakage{"lastSiteFileMissing", [](const RunDirectory& d) { fs::remove(d.path() / "EXSOUTH.SIT"); },
                        -1, 2, "cannot open site file EXSOUTH.SIT", false},
        NetworkBreakage{"lastWindNotInItsList",
                        [](const RunDirectory& d) { replaceIn(d, "KOVARUN.DAT", "'EXSOUTH' 4 4 4", "'EXSOUTH' 4 4 9"); },
                        -1, 2, "kova: KOVARUN.DAT, line 4: wind station 9 is not in the wind list", true},
        NetworkBreakage{"lastOnOtherDays",
                        [](const RunDirectory& d) { replaceIn(d, "EXSOUTH.SIT", "  201990", "  191990"); }, -1, 2,
                        "the stations of a network simulate the same days", false},
        NetworkBreakage{"fileSizeLimit", [](const RunDirectory&) {}, 64 * 1024, 1, "cannot write: File too large",
                        false}),
    [](const auto& info) { return std::string(info.param.name); });

// SIGTERM once every station has its outputs open: all their temporaries
// go, and every station's earlier files stay.
TEST(InterruptedNetwork, KeepsEveryStationsEarlierOutputs) {
  RunDirectory dir("interrupted-network");
  dir.copyFrom(kNetwork);
  for (const char* run : kNetworkRuns) {
    replaceIn(dir, std::string(run) + ".SIT", "  201990", "99991990");
    for (const char* suffix : {".OUT", ".DLY", ".ERR"})
      writeFile(dir, std::string(run) + suffix, std::string("earlier ") + run + suffix);
  }
  const std::map<std::string, std::string> earlier = networkOutputs(dir);
  const pid_t child = startKova(dir, {"--network", "NETWORK.DAT", "--realization", "1", "--streams", "PCG32"});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (temporariesIn(dir.path()).size() < 12 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(temporariesIn(dir.path()).size(), 12u);
  ::kill(child, SIGTERM);
  const int status = waitFor(child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself";
  EXPECT_EQ(WEXITSTATUS(status), 143);
  EXPECT_EQ(dir.read(".stderr"), "kova: stopped by SIGTERM; the outputs of the run it interrupted were not written\n");
  expectNetworkUntouched(dir, earlier);
  EXPECT_EQ(temporariesIn(dir.path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace kova::testing
