// Golden runs: whole kova runs on small working directories, every output
// byte compared with the expected files under tests/golden/<case>/expected/.
//
// The run time stamps (banner and daily trailer) are masked on both sides;
// nothing else is. When a behaviour change is intended, regenerate the
// expected files with
//
//   KOVA_GOLDEN_UPDATE=1 ctest --preset release -R GoldenRuns
//
// and commit the diff of tests/golden/ together with the change.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_directory.h"

namespace kova::testing {
namespace {
namespace fs = std::filesystem;

const fs::path kGoldenDir = KOVA_GOLDEN_DIR;
constexpr const char* kConsoleFile = "console.txt";  // standard output of the run
constexpr const char* kErrorFile = "stderr.txt";     // standard error of the run

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Empty when equal; otherwise where the two texts first part, line by line.
std::string firstDifference(const std::string& expected, const std::string& actual) {
  if (expected == actual) return {};
  const std::vector<std::string> e = splitLines(expected);
  const std::vector<std::string> a = splitLines(actual);
  for (size_t i = 0; i < std::max(e.size(), a.size()); ++i) {
    const std::string* el = i < e.size() ? &e[i] : nullptr;
    const std::string* al = i < a.size() ? &a[i] : nullptr;
    if (el && al && *el == *al) continue;
    std::ostringstream s;
    s << "first difference at line " << i + 1 << "\n  expected: " << (el ? *el : "<end of file>")
      << "\n  actual:   " << (al ? *al : "<end of file>");
    return s.str();
  }
  return "the files differ only in their line ends";
}

std::set<std::string> fileNames(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.is_regular_file()) names.insert(entry.path().filename().string());
  return names;
}

// Runs kova with `arguments` on a copy of the case's input and compares
// what it writes with the expected files (or makes them anew, on request,
// when `mayUpdate`).
void compareWithExpected(const std::string& caseName, const std::vector<std::string>& arguments, bool mayUpdate) {
  const fs::path input = kGoldenDir / caseName / "input";
  const fs::path expectedDir = kGoldenDir / caseName / "expected";
  RunDirectory dir("golden-" + caseName);
  dir.copyFrom(input);
  const RunDirectory::Result result = dir.runWith(arguments);
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;

  // What the run produced: its output files and its console.
  std::vector<std::pair<std::string, std::string>> produced;
  const std::set<std::string> inputs = fileNames(input);
  for (const std::string& name : fileNames(dir.path())) {
    // An input the run rewrites counts as an output, so it is compared too.
    if (inputs.count(name) && readFile(input / name) == dir.read(name)) continue;
    produced.emplace_back(name, maskRunTimes(dir.read(name)));
  }
  produced.emplace_back(kConsoleFile, maskRunTimes(result.standardOutput));
  produced.emplace_back(kErrorFile, result.standardError);

  if (mayUpdate && std::getenv("KOVA_GOLDEN_UPDATE") != nullptr) {
    fs::remove_all(expectedDir);
    fs::create_directories(expectedDir);
    for (const auto& [name, text] : produced) writeFile(expectedDir / name, text);
    std::cout << "updated " << expectedDir.string() << "\n";
    return;
  }

  std::set<std::string> expectedNames = fileNames(expectedDir);
  ASSERT_FALSE(expectedNames.empty()) << "no expected files in " << expectedDir;
  for (const auto& [name, text] : produced) {
    SCOPED_TRACE(caseName + "/" + name);
    if (!expectedNames.erase(name)) {
      ADD_FAILURE() << "the run wrote " << name << ", which has no expected file";
      continue;
    }
    const std::string difference = firstDifference(readFile(expectedDir / name), text);
    EXPECT_TRUE(difference.empty()) << name << ": " << difference;
  }
  for (const std::string& missing : expectedNames) ADD_FAILURE() << "the run did not write " << missing;
}

class GoldenRuns : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenRuns, OutputsMatchByteForByte) { compareWithExpected(GetParam(), {}, true); }

// The daily records made on the program's own thread are the same records.
TEST(GoldenRunOnOneThread, OutputsMatchByteForByte) { compareWithExpected("long-run", {"--one-thread"}, false); }

// Runs of 12 and 30 years in turn: the short ones make their records on the
// program's thread, the long one on the background thread, and the bytes are
// those of a process that keeps to one thread throughout.
TEST(RunsShortAndLong, OutputsMatchOneThread) {
  std::map<std::string, std::string> outputs[2];
  const std::vector<std::string> arguments[2] = {{}, {"--one-thread"}};
  for (int way = 0; way < 2; ++way) {
    RunDirectory dir("short-and-long-" + std::to_string(way));
    dir.copyFrom(kGoldenDir / "long-run" / "input");
    std::string site = dir.read("PLAINS.SIT");
    const size_t years = site.find("  121996");
    ASSERT_NE(years, std::string::npos);
    site.replace(years, 8, "  301996");
    writeFile(dir.path() / "LONGER.SIT", site);
    dir.write("SITES.LST", {"7 PLAINS.SIT", "8 LONGER.SIT"});
    dir.write("KOVARUN.DAT", {"'SHORT1' 7 3 5", "'LONG' 8 3 5", "'SHORT2' 7 3 5", "'STOP' 0 0 0"});
    const RunDirectory::Result result = dir.runWith(arguments[way]);
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    for (const std::string& name : fileNames(dir.path())) outputs[way][name] = maskRunTimes(dir.read(name));
    outputs[way]["console"] = maskRunTimes(result.standardOutput);
  }
  ASSERT_TRUE(outputs[0].count("LONG.DLY"));
  EXPECT_GT(outputs[0]["LONG.DLY"].size(), outputs[0]["SHORT1.DLY"].size() * 2);
  for (const auto& [name, text] : outputs[1]) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(outputs[0].count(name));
    EXPECT_TRUE(firstDifference(text, outputs[0][name]).empty()) << firstDifference(text, outputs[0][name]);
  }
  EXPECT_EQ(outputs[0].size(), outputs[1].size());
}

INSTANTIATE_TEST_SUITE_P(Cases, GoldenRuns, ::testing::Values("cold-continental", "narrow-langleys", "measured", "long-run"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

// The comparison itself: a changed byte anywhere must be found and located.
TEST(GoldenRunComparison, LocatesTheFirstDifferingLine) {
  EXPECT_EQ(firstDifference("a\r\nb\r\n", "a\r\nb\r\n"), "");
  EXPECT_EQ(firstDifference("a\nb\nc\n", "a\nx\nc\n"), "first difference at line 2\n  expected: b\n  actual:   x");
  EXPECT_EQ(firstDifference("a\nb\n", "a\n"), "first difference at line 2\n  expected: b\n  actual:   <end of file>");
  EXPECT_EQ(firstDifference("a\r\n", "a\n"), "first difference at line 1\n  expected: a\r\n  actual:   a");
}

}  // namespace
}  // namespace kova::testing
