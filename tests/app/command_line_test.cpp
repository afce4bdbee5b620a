// kova's command line: the options, the usage errors, and that nothing is
// read or created before the arguments are understood.

#include "app/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_directory.h"

namespace kova {
namespace {

using testing::RunDirectory;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

struct ParseCase {
  const char* name;
  std::vector<std::string> arguments;
  bool help;
  bool version;
  std::string directory;
  std::string error;  // empty: the arguments are understood
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class CommandLineParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(CommandLineParse, ReadsTheArguments) {
  const ParseCase& c = GetParam();
  const CommandLine line = parseCommandLine(c.arguments);
  EXPECT_EQ(line.error, c.error);
  if (!c.error.empty()) return;
  EXPECT_EQ(line.help, c.help);
  EXPECT_EQ(line.version, c.version);
  EXPECT_EQ(line.directory, c.directory);
}

INSTANTIATE_TEST_SUITE_P(
    Options, CommandLineParse,
    ::testing::Values(
        ParseCase{"no arguments", {}, false, false, "", ""},
        ParseCase{"help", {"--help"}, true, false, "", ""},
        ParseCase{"short help", {"-h"}, true, false, "", ""},
        ParseCase{"version", {"--version"}, false, true, "", ""},
        ParseCase{"short directory", {"-C", "runs/a"}, false, false, "runs/a", ""},
        ParseCase{"long directory", {"--directory", "runs/b"}, false, false, "runs/b", ""},
        ParseCase{"attached directory", {"--directory=runs/c"}, false, false, "runs/c", ""},
        ParseCase{"last directory wins", {"-C", "a", "-C", "b"}, false, false, "b", ""},
        ParseCase{"directory named like an option", {"-C", "--help"}, false, false, "--help", ""},
        ParseCase{"unknown long option", {"--verbose"}, false, false, "", "unknown option '--verbose'"},
        ParseCase{"unknown short option", {"-x"}, false, false, "", "unknown option '-x'"},
        ParseCase{"unknown after a good one", {"--help", "--bogus"}, false, false, "", "unknown option '--bogus'"},
        ParseCase{"positional argument", {"KOVARUN.DAT"}, false, false, "", "unexpected argument 'KOVARUN.DAT'"},
        ParseCase{"short directory without value", {"-C"}, false, false, "", "option -C needs a value DIR"},
        ParseCase{"long directory without value", {"--directory"}, false, false, "", "option --directory needs a value DIR"},
        ParseCase{"empty attached directory", {"--directory="}, false, false, "", "option --directory needs a value DIR"},
        ParseCase{"empty directory", {"-C", ""}, false, false, "", "option -C needs a value DIR"},
        ParseCase{"value given to a flag", {"--version=2"}, false, false, "", "option --version takes no value"}));

TEST(CommandLine, OneThreadIsAFlag) {
  EXPECT_FALSE(parseCommandLine({}).oneThread);
  EXPECT_TRUE(parseCommandLine({"--one-thread"}).oneThread);
  EXPECT_EQ(parseCommandLine({"--one-thread=1"}).error, "option --one-thread takes no value");
}

TEST(CommandLine, HelpShowsUsageFilesAndExitStatuses) {
  std::ostringstream out, err;
  EXPECT_EQ(runCommandLine({"--help"}, out, err), kExitSuccess);
  EXPECT_EQ(err.str(), "");
  const std::string help = out.str();
  EXPECT_TRUE(help.starts_with("usage: kova [-C DIR] [--shard K/N] [--shards N] [--list] [--realization K]\n"
                              "            [--streams FAMILY] [--network FILE] [--one-thread] [-h] [--version]\n"
                              "            [--check] [--daily-extra]\n")) << help;
  for (const char* part : {"-C, --directory DIR", "KOVARUN.DAT", "KOVAFILE.DAT", "NAME.OUT", "NAME.DLY", "NAME.ERR",
                           "Exit status:\n  0  every run made, and every output byte written\n  1  an output file could not be written",
                           "  2  bad or missing input"})
    EXPECT_TRUE(contains(help, part)) << part;
  for (size_t start = 0, end; start < help.size(); start = end + 1) {
    end = help.find('\n', start);
    EXPECT_LE(end - start, 80u) << help.substr(start, end - start);
  }
}

TEST(CommandLine, VersionShowsTheBannersVersionAndTheCompiler) {
  std::ostringstream out, err;
  EXPECT_EQ(runCommandLine({"--version"}, out, err), kExitSuccess);
  EXPECT_EQ(err.str(), "");
  const std::string version = out.str();
  EXPECT_TRUE(version.starts_with("KOVA v.0722\nbuilt with ")) << version;
#if defined(__clang__)
  EXPECT_TRUE(contains(version, "Clang " + std::to_string(__clang_major__) + ".")) << version;
#elif defined(__GNUC__)
  EXPECT_TRUE(contains(version, "GCC " + std::to_string(__GNUC__) + ".")) << version;
#endif
}

struct UsageErrorCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string firstLine;
};

void PrintTo(const UsageErrorCase& c, std::ostream* os) { *os << c.name; }

class CommandLineUsageError : public ::testing::TestWithParam<UsageErrorCase> {};

TEST_P(CommandLineUsageError, ExitsTwoWithTheUsageOnStandardError) {
  std::ostringstream out, err;
  EXPECT_EQ(runCommandLine(GetParam().arguments, out, err), kExitUsageError);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(), GetParam().firstLine +
                           "\nusage: kova [-C DIR] [--shard K/N] [--shards N] [--list] [--realization K]\n"
                           "            [--streams FAMILY] [--network FILE] [--one-thread] [-h] [--version]\n"
                           "            [--check] [--daily-extra]\n(kova --help shows more)\n");
}

INSTANTIATE_TEST_SUITE_P(
    Errors, CommandLineUsageError,
    ::testing::Values(UsageErrorCase{"unknown option", {"--bogus"}, "kova: unknown option '--bogus'"},
                      UsageErrorCase{"directory without value", {"-C"}, "kova: option -C needs a value DIR"},
                      UsageErrorCase{"missing directory",
                                     {"-C", "/nonexistent/kova-no-such-dir"},
                                     "kova: cannot run in directory '/nonexistent/kova-no-such-dir': "
                                     "No such file or directory"}));

// The program itself: a command line that asks for no run, or that is not
// understood, leaves the directory it is started in untouched.
struct NoRunCase {
  const char* name;
  std::vector<std::string> arguments;
  int exitStatus;
  bool printsToStandardOutput;  // otherwise the message is on standard error
};

void PrintTo(const NoRunCase& c, std::ostream* os) { *os << c.name; }

class ProgramWithoutRun : public ::testing::TestWithParam<NoRunCase> {};

TEST_P(ProgramWithoutRun, LeavesAnEmptyDirectoryEmpty) {
  const NoRunCase& c = GetParam();
  RunDirectory dir("no-run");
  const RunDirectory::Result result = dir.runWith(c.arguments);
  EXPECT_EQ(result.exitStatus, c.exitStatus) << result.standardError;
  EXPECT_EQ(result.standardOutput.empty(), !c.printsToStandardOutput) << result.standardOutput;
  EXPECT_EQ(result.standardError.empty(), c.printsToStandardOutput) << result.standardError;
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, ProgramWithoutRun,
    ::testing::Values(NoRunCase{"help", {"--help"}, 0, true}, NoRunCase{"version", {"--version"}, 0, true},
                      NoRunCase{"unknown option", {"--bogus"}, 2, false},
                      NoRunCase{"directory without value", {"-C"}, 2, false},
                      NoRunCase{"missing directory", {"-C", "missing"}, 2, false},
                      NoRunCase{"missing long directory", {"--directory", "missing"}, 2, false},
                      NoRunCase{"positional argument", {"KOVARUN.DAT"}, 2, false}));

// A run in another directory is the run started there: the same outputs,
// in that directory, and nothing where the program was started.
TEST(ProgramInDirectory, RunsAsAPlainRunThere) {
  RunDirectory plain("plain-run");
  plain.copyFrom(KOVA_EXAMPLES_DIR "/minimal");
  const RunDirectory::Result expected = plain.run();
  ASSERT_EQ(expected.exitStatus, 0) << expected.standardError;

  for (const char* option : {"-C", "--directory"}) {
    SCOPED_TRACE(option);
    RunDirectory start("start-here");
    RunDirectory target("run-there");
    target.copyFrom(KOVA_EXAMPLES_DIR "/minimal");
    const RunDirectory::Result result = start.runWith({option, target.path().string()});
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(result.standardOutput, expected.standardOutput);
    EXPECT_EQ(result.standardError, expected.standardError);
    EXPECT_TRUE(std::filesystem::is_empty(start.path()));
    for (const char* file : {"FARM1.OUT", "FARM1.DLY", "FARM1.ERR", "FARM2.OUT", "FARM2.DLY", "FARM2.ERR"}) {
      ASSERT_TRUE(target.exists(file)) << file;
      EXPECT_EQ(testing::maskRunTimes(target.read(file)), testing::maskRunTimes(plain.read(file))) << file;
    }
  }
}

}  // namespace
}  // namespace kova
