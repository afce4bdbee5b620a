// Whole-program tests of sharded runs: the kova program run on copies of a
// fixture of 40 runs, sequentially and as shards, one after another and all
// at once in one directory.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_directory.h"

namespace kova::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kFixture = fs::path(KOVA_FIXTURES_DIR) / "sharded";
const fs::path kMissingFixture = fs::path(KOVA_FIXTURES_DIR) / "sharded-missing";

// Every file of the directory but the test's own (dot) files, by name, with
// the run start times masked.
std::map<std::string, std::string> filesOf(const RunDirectory& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    std::string name = entry.path().filename().string();
    if (name[0] != '.') files[name] = maskRunTimes(dir.read(name));
  }
  return files;
}

// Runs kova in `dir` with the blank-separated words of `arguments`.
RunDirectory::Result runKova(const RunDirectory& dir, const std::string& arguments) {
  std::vector<std::string> words;
  std::istringstream in(arguments);
  for (std::string word; in >> word;) words.push_back(word);
  return dir.runWith(words);
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The shard of each run (from 0), as `kova --shards N --list` prints it.
// `status`: 2 where a sequential run would stop on the run control file
// or a list.
std::vector<int> listedShards(const RunDirectory& dir, int shards, int status = 0) {
  RunDirectory::Result listing = runKova(dir, "--shards " + std::to_string(shards) + " --list");
  EXPECT_EQ(listing.exitStatus, status) << listing.standardError;
  std::vector<int> shardOfRun;
  std::vector<std::string> lines = linesOf(listing.standardOutput);
  for (size_t i = 1; i < lines.size(); ++i) {
    std::istringstream fields(lines[i]);
    int run = 0, shard = 0;
    fields >> run >> shard;
    EXPECT_EQ(run, static_cast<int>(i)) << lines[i];
    shardOfRun.push_back(shard);
  }
  return shardOfRun;
}

struct Sequential {
  RunDirectory::Result result;
  std::map<std::string, std::string> files;
  std::vector<std::string> consoleLines;
};

Sequential runSequentially(const fs::path& fixture, const std::string& name) {
  RunDirectory dir(name);
  dir.copyFrom(fixture);
  Sequential s{dir.run(), {}, {}};
  s.files = filesOf(dir);
  s.consoleLines = linesOf(s.result.standardOutput);
  return s;
}

TEST(ShardedRun, ShardsTogetherGiveTheSequentialRunsFilesAndConsoleLines) {
  Sequential sequential = runSequentially(kFixture, "sharded-sequential");
  ASSERT_EQ(sequential.result.exitStatus, 0) << sequential.result.standardError;
  ASSERT_EQ(sequential.consoleLines.size(), 40u);
  ASSERT_GT(sequential.files.size(), 100u);

  for (int shards : {1, 2, 3, 7, 40}) {
    RunDirectory dir("sharded-" + std::to_string(shards));
    dir.copyFrom(kFixture);
    std::vector<int> shardOfRun = listedShards(dir, shards);
    ASSERT_EQ(shardOfRun.size(), 40u);
    for (int k = 1; k <= shards; ++k) {
      RunDirectory::Result result = runKova(dir, "--shard " + std::to_string(k) + "/" + std::to_string(shards));
      EXPECT_EQ(result.exitStatus, 0) << k << "/" << shards << ": " << result.standardError;
      EXPECT_EQ(result.standardError, "");
      // Its own runs' console lines, in file order.
      std::vector<std::string> expected;
      for (size_t run = 0; run < shardOfRun.size(); ++run)
        if (shardOfRun[run] == k) expected.push_back(sequential.consoleLines[run]);
      EXPECT_EQ(linesOf(result.standardOutput), expected) << k << "/" << shards;
    }
    std::map<std::string, std::string> files = filesOf(dir);
    EXPECT_EQ(files.size(), sequential.files.size()) << shards << " shards";
    for (const auto& [name, content] : sequential.files) {
      auto it = files.find(name);
      ASSERT_NE(it, files.end()) << name << " missing with " << shards << " shards";
      EXPECT_TRUE(it->second == content) << name << " differs with " << shards << " shards";
    }
  }
}

TEST(ShardedRun, ShardsRunningAtOnceInOneDirectoryGiveTheSequentialRunsFiles) {
  Sequential sequential = runSequentially(kFixture, "sharded-at-once-sequential");
  ASSERT_EQ(sequential.result.exitStatus, 0);
  RunDirectory dir("sharded-at-once");
  dir.copyFrom(kFixture);
  RunDirectory logs("sharded-at-once-logs");
  std::string command = "cd '" + dir.path().string() + "' && for k in 1 2 3 4 5 6 7; do ('" KOVA_BINARY
                        "' --shard $k/7 </dev/null >'" + logs.path().string() + "'/out.$k 2>&1; echo $? >'" +
                        logs.path().string() + "'/status.$k) & done; wait";
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::vector<std::string> console;
  for (int k = 1; k <= 7; ++k) {
    EXPECT_EQ(logs.read("status." + std::to_string(k)), "0\n") << "shard " << k;
    for (const std::string& line : linesOf(logs.read("out." + std::to_string(k)))) console.push_back(line);
  }
  std::sort(console.begin(), console.end());
  std::vector<std::string> expected = sequential.consoleLines;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(console, expected);
  EXPECT_TRUE(filesOf(dir) == sequential.files);
}

// Names that are one file as paths ('./X', 'd/../X', 'X') go to one shard:
// shards made at once then give the sequential run's files, every time.
TEST(ShardedRun, NamesOfOneFileAsPathsShareAShard) {
  const std::vector<std::string> runs = {"'FARM1' 1 1 1",   "'R2' 2 2 2", "'./FARM1' 3 3 3", "'R4' 4 1 1",
                                         "'d/../FARM1' 5 2 2", "'R6' 1 3 3", "'./R2' 3 1 1",    "'Z' 0 0 0"};
  RunDirectory reference("sharded-paths-sequential");
  reference.copyFrom(kFixture);
  reference.write("KOVARUN.DAT", runs);
  fs::create_directory(reference.path() / "d");
  ASSERT_EQ(reference.run().exitStatus, 0);
  const std::map<std::string, std::string> sequential = filesOf(reference);

  RunDirectory listing("sharded-paths-listing");
  listing.copyFrom(kFixture);
  listing.write("KOVARUN.DAT", runs);
  const std::vector<int> shardOfRun = listedShards(listing, 4);
  ASSERT_EQ(shardOfRun.size(), 7u);
  EXPECT_EQ(shardOfRun[0], shardOfRun[2]);
  EXPECT_EQ(shardOfRun[0], shardOfRun[4]);
  EXPECT_EQ(shardOfRun[1], shardOfRun[6]);

  for (int attempt = 0; attempt < 6; ++attempt) {
    RunDirectory dir("sharded-paths-" + std::to_string(attempt));
    dir.copyFrom(kFixture);
    dir.write("KOVARUN.DAT", runs);
    fs::create_directory(dir.path() / "d");
    std::string command = "cd '" + dir.path().string() + "' && for k in 1 2 3 4; do '" KOVA_BINARY
                          "' --shard $k/4 </dev/null >/dev/null 2>&1 & done; wait";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(filesOf(dir) == sequential) << "attempt " << attempt;
  }
}

TEST(ShardedRun, AShardWithoutRunsWritesNothing) {
  RunDirectory dir("sharded-empty");
  dir.copyFrom(kFixture);
  std::vector<int> shardOfRun = listedShards(dir, 50);
  ASSERT_EQ(std::count(shardOfRun.begin(), shardOfRun.end(), 50), 0);
  std::map<std::string, std::string> before = filesOf(dir);
  RunDirectory::Result result = runKova(dir, "--shard 50/50");
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_EQ(result.standardError, "");
  EXPECT_TRUE(filesOf(dir) == before);

  // Nor does any shard of a run file whose first record ends the runs.
  RunDirectory none("sharded-none");
  none.copyFrom(kFixture);
  none.write("KOVARUN.DAT", {"'END' 0 0 0"});
  std::map<std::string, std::string> files = filesOf(none);
  for (const char* shard : {"1/1", "1/3", "3/3"}) {
    RunDirectory::Result r = runKova(none, std::string("--shard ") + shard);
    EXPECT_EQ(r.exitStatus, 0) << shard;
    EXPECT_EQ(r.standardOutput, "") << shard;
  }
  EXPECT_TRUE(filesOf(none) == files);
}

TEST(ShardedRun, AFailureEveryShardMeetsIsReportedByShardOneAtLeast) {
  struct Case {
    const char* what;
    const char* removed;                   // a file taken away, or none
    std::vector<std::string> runControl;   // replaces KOVARUN.DAT when not empty
  };
  const Case cases[] = {
      {"a station list that cannot be opened", "WIND.LST", {}},
      {"a run control file whose first record cannot be read", nullptr, {"'A' X 1 1", "'Z' 0 0 0"}},
      {"a run control file without a record", nullptr, {""}},
  };
  for (const Case& c : cases) {
    RunDirectory dir("sharded-everyone-fails");
    dir.copyFrom(kFixture);
    if (c.removed != nullptr) fs::remove(dir.path() / c.removed);
    if (!c.runControl.empty()) dir.write("KOVARUN.DAT", c.runControl);
    std::map<std::string, std::string> before = filesOf(dir);
    RunDirectory::Result sequential = dir.run();
    ASSERT_EQ(sequential.exitStatus, 2) << c.what;
    ASSERT_NE(sequential.standardError, "") << c.what;
    EXPECT_TRUE(filesOf(dir) == before) << c.what;  // it stops before any run

    RunDirectory::Result first = runKova(dir, "--shard 1/30");
    EXPECT_EQ(first.exitStatus, 2) << c.what;
    EXPECT_EQ(first.standardError, sequential.standardError) << c.what;
    std::vector<int> shardOfRun = listedShards(dir, 30, 2);
    ASSERT_EQ(std::count(shardOfRun.begin(), shardOfRun.end(), 30), 0) << c.what;
    RunDirectory::Result empty = runKova(dir, "--shard 30/30");
    EXPECT_EQ(empty.exitStatus, 0) << c.what;
    EXPECT_EQ(empty.standardError, "") << c.what;
  }
}

TEST(ShardedRun, AShardThatStopsLeavesTheOtherShardsRunsIntact) {
  Sequential sequential = runSequentially(kMissingFixture, "sharded-missing-sequential");
  ASSERT_EQ(sequential.consoleLines.size(), 7u);  // six runs and the not-in-list line
  EXPECT_NE(sequential.result.exitStatus, 0);
  EXPECT_EQ(sequential.consoleLines.back(), " SITE NO =           9 NOT IN SITE LIST FILE");

  RunDirectory dir("sharded-missing");
  dir.copyFrom(kMissingFixture);
  std::vector<int> shardOfRun = listedShards(dir, 3);
  ASSERT_EQ(shardOfRun.size(), 10u);
  const int failing = shardOfRun[5];
  for (int k = 1; k <= 3; ++k) {
    RunDirectory::Result result = runKova(dir, "--shard " + std::to_string(k) + "/3");
    if (k == failing) {
      EXPECT_NE(result.exitStatus, 0);
      EXPECT_EQ(result.exitStatus, sequential.result.exitStatus);
      EXPECT_EQ(linesOf(result.standardOutput).back(), sequential.consoleLines.back());
      EXPECT_EQ(result.standardError, sequential.result.standardError);
    } else {
      EXPECT_EQ(result.exitStatus, 0) << k;
    }
  }
  // Runs M01 to M05 and the stopped run's files are those of the sequential
  // run; the runs after the stop that other shards made are extra.
  std::map<std::string, std::string> files = filesOf(dir);
  for (const auto& [name, content] : sequential.files) {
    auto it = files.find(name);
    ASSERT_NE(it, files.end()) << name;
    EXPECT_TRUE(it->second == content) << name;
  }
  for (size_t run = 6; run < 10; ++run) {
    std::string name = "M" + std::string(run + 1 < 10 ? "0" : "") + std::to_string(run + 1) + ".OUT";
    bool madeBeforeTheStop = shardOfRun[run] != failing;
    EXPECT_EQ(files.count(name), madeBeforeTheStop ? 1u : 0u) << name;
  }
}

TEST(ShardedRun, BadShardArgumentsAreUsageErrors) {
  RunDirectory dir("sharded-usage");
  dir.copyFrom(kFixture);
  std::map<std::string, std::string> before = filesOf(dir);
  struct Case {
    const char* arguments;
    const char* message;
  };
  const Case cases[] = {
      {"--shard 0/3", "kova: shard number 0 is not in 1-100000\n"},
      {"--shard 4/3", "kova: shard 4/3: the shard number is above the shard count\n"},
      {"--shard", "kova: option --shard needs a value K/N\n"},
      {"--shard 3", "kova: shard '3' is not K/N\n"},
      {"--list", "kova: --list needs --shards N\n"},
      {"--shards 4", "kova: --shards N is for --list; make a shard's runs with --shard K/N\n"},
      {"--shards x --list", "kova: shard count 'x' is not a whole number\n"},
      {"--shard 1/2 --shards 3 --list", "kova: --shard 1/2 and --shards 3 disagree\n"},
      {"--shardz 1/2", "kova: unknown option '--shardz'\n"},
  };
  for (const Case& c : cases) {
    RunDirectory::Result result = runKova(dir, c.arguments);
    EXPECT_EQ(result.exitStatus, 2) << c.arguments;
    EXPECT_EQ(result.standardOutput, "") << c.arguments;
    EXPECT_EQ(linesOf(result.standardError).at(0) + "\n", c.message) << c.arguments;
  }
  EXPECT_TRUE(filesOf(dir) == before);
}

}  // namespace
}  // namespace kova::testing
