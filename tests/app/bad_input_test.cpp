// Bad input, bad surroundings and the messages they give: each case is the
// small example station with a few files changed, run as its own process.
// A run that cannot be made ends with status 2 (bad or missing input) or 1
// (an output or the system failed) and exactly one line on standard error
// that names the file, and the line where one applies.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "support/run_directory.h"

namespace kova::testing {
namespace {
namespace fs = std::filesystem;

const fs::path kMinimal = fs::path(KOVA_EXAMPLES_DIR) / "minimal";

std::string crlf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The example's site file with its run parameter line, coordinates line and
// (for measured weather) daily weather file line replaced.
std::string siteFile(const std::string& runLine = "   31990   1   1   0   0   0   0",
                     const std::string& coordinates = "   45.00  -93.00    1.00  250.00   10.00    0.75    1.30    0.50",
                     const std::string& dailyWeather = "") {
  std::vector<std::string> lines = {"MINIMAL HAND-MADE STATION, TEMPERATE CONTINENTAL CLIMATE",
                                    "SYNTHETIC STATISTICS FOR A SMOKE RUN", "LATITUDE 45 N", runLine, coordinates};
  if (!dailyWeather.empty()) lines.push_back(dailyWeather);
  return crlf(lines);
}

// `days` measured records from 1 January 1990, in the daily output's layout.
std::string measuredFile(int days, int badRecord = 0) {
  std::string text;
  int month = 1, day = 1;
  static const int kLength[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int n = 1; n <= days; ++n) {
    char line[80];
    std::snprintf(line, sizeof line, "  %4d%4d%4d%6.1f%6.1f%6.1f%6.1f%6.2f%6.1f", 1990, month, day, 250.0,
                  5.0 + n % 7, -2.0, n % 3 == 0 ? 4.0 : 0.0, 0.6, 3.0);
    text += line;
    if (n == badRecord) text.replace(text.size() - 12, 6, "  wet ");
    text += "\r\n";
    if (++day > kLength[month - 1]) {
      day = 1;
      month = month % 12 + 1;
    }
  }
  return text;
}

// One change to the working directory.
struct Edit {
  enum class Kind { kWrite, kDirectory, kFifo, kSymlink, kRemove } kind;
  std::string name;
  std::string content;  // the bytes, or the symlink's target
};
Edit write(std::string name, std::string content) { return {Edit::Kind::kWrite, std::move(name), std::move(content)}; }
Edit directory(std::string name) { return {Edit::Kind::kDirectory, std::move(name), ""}; }
Edit fifo(std::string name) { return {Edit::Kind::kFifo, std::move(name), ""}; }
Edit symlink(std::string name, std::string target) { return {Edit::Kind::kSymlink, std::move(name), std::move(target)}; }
Edit remove(std::string name) { return {Edit::Kind::kRemove, std::move(name), ""}; }

struct BadInputCase {
  const char* name;
  std::vector<Edit> edits;
  int status;
  std::string standardError;  // regular expression for the whole of it
  std::function<void(const RunDirectory&, const RunDirectory::Result&)> check = nullptr;
  std::function<void(RunDirectory::RunOptions&)> options = nullptr;
};

void PrintTo(const BadInputCase& c, std::ostream* os) { *os << c.name; }

void apply(const RunDirectory& dir, const Edit& edit) {
  const fs::path path = dir.path() / edit.name;
  std::error_code ignored;
  switch (edit.kind) {
    case Edit::Kind::kWrite: {
      fs::remove(path, ignored);
      std::FILE* f = std::fopen(path.c_str(), "wb");
      ASSERT_NE(f, nullptr);
      std::fwrite(edit.content.data(), 1, edit.content.size(), f);
      std::fclose(f);
      break;
    }
    case Edit::Kind::kDirectory:
      fs::remove(path, ignored);
      fs::create_directory(path);
      break;
    case Edit::Kind::kFifo:
      fs::remove(path, ignored);
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
      break;
    case Edit::Kind::kSymlink:
      fs::remove(path, ignored);
      fs::create_symlink(edit.content, path);
      break;
    case Edit::Kind::kRemove:
      fs::remove(path, ignored);
      break;
  }
}

class BadInput : public ::testing::TestWithParam<BadInputCase> {};

TEST_P(BadInput, EndsAsItShould) {
  const BadInputCase& c = GetParam();
  RunDirectory dir(std::string("bad-") + c.name);
  dir.copyFrom(kMinimal);
  for (const Edit& edit : c.edits) apply(dir, edit);
  RunDirectory::RunOptions options;
  options.timeoutSeconds = 20;  // nothing may hang
  if (c.options) c.options(options);
#if defined(KOVA_THREAD_SANITIZED_BUILD)
  // ThreadSanitizer reserves its shadow memory when the program starts,
  // far beyond any cap that would show the program's own use.
  if (options.addressSpaceLimit >= 0) GTEST_SKIP() << "the address space is not capped under ThreadSanitizer";
#endif
  RunDirectory::Result result = dir.runWith(options);
  EXPECT_EQ(result.exitStatus, c.status) << result.standardError;
  EXPECT_TRUE(std::regex_match(result.standardError, std::regex(c.standardError)))
      << "standard error: " << result.standardError << "\nexpected: " << c.standardError;
  if (c.check) c.check(dir, result);
}

const std::string kRuns = crlf({"'FARM1' 1 1 1", "'FARM2' 1 0 0", "'STOP' 0 0 0"});

// `count` runs of the first run of the example, and the terminating record.
std::string manyRunRecords(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "'FARM1' 1 1 1\r\n";
  return text + "'STOP' 0 0 0\r\n";
}

// The outputs of the first run are in place.
void firstRunOutputsExist(const RunDirectory& dir, const RunDirectory::Result&) {
  for (const char* name : {"FARM1.OUT", "FARM1.DLY", "FARM1.ERR"}) EXPECT_TRUE(dir.exists(name)) << name;
}

// The run that stopped put nothing in place and left no temporary.
void noOutputsOfTheStoppedRun(const RunDirectory& dir, const RunDirectory::Result&) {
  for (const char* name : {"FARM1.OUT", "FARM1.DLY", "FARM1.ERR"}) EXPECT_FALSE(dir.exists(name)) << name;
  EXPECT_EQ(temporariesIn(dir.path()), std::vector<std::string>{});
}

void noRawControlCharacters(const RunDirectory&, const RunDirectory::Result& result) {
  for (char ch : result.standardError)
    EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 && ch != '\n') << "raw control character in the message";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadInput,
    ::testing::Values(
        // ---- outputs that cannot be written
        BadInputCase{"dailyOutputOnDevFull", {symlink("FARM1.DLY", "/dev/full")}, 1,
                     "kova: FARM1\\.DLY: cannot write: No space left on device\n"},
        BadInputCase{"outputNameIsADirectory", {directory("FARM1.ERR")}, 1,
                     "kova: FARM1\\.ERR: cannot create: Is a directory\n"},

        // ---- inputs that are not regular files
        BadInputCase{"listEntryDot", {write("SITES.LST", "1 .\r\n")}, 2,
                     "kova: SITES\\.LST, line 1: cannot open site file \\.: Is a directory\n", noOutputsOfTheStoppedRun},
        // The slash ends an unquoted value: the name read is "data".
        BadInputCase{"unquotedPathInAList",
                     {directory("data"), write("STATS.LST", "1 data/STATS1.DAT 45.00 -93.00\r\n")},
                     2,
                     "kova: STATS\\.LST, line 1: cannot open monthly statistics file data: Is a directory\n"},
        BadInputCase{"fileListIsADirectory", {directory("KOVAFILE.DAT")}, 2,
                     "kova: KOVAFILE\\.DAT: cannot open: Is a directory\n"},
        BadInputCase{"siteFileIsAFifo", {fifo("SITE1.DAT")}, 2,
                     "kova: SITES\\.LST, line 1: cannot open site file SITE1\\.DAT: not a regular file\n"},
        BadInputCase{"statisticsFileIsDevZero", {symlink("STATS1.DAT", "/dev/zero")}, 2,
                     "kova: STATS\\.LST, line 1: cannot open monthly statistics file STATS1\\.DAT: "
                     "not a regular file\n"},
        BadInputCase{"windFileSymlinkIsFollowed", {symlink("WIND1.DAT", "WIND.LST")}, 2,
                     "kova: WIND1\\.DAT, line 2: end of file\n"},

        // ---- memory bounded by the longest line
        BadInputCase{"overlongRecord", {write("SITES.LST", std::string(2u << 20, 'x') + "\r\n")}, 2,
                     "kova: SITES\\.LST, line 1: record longer than 1048576 characters\n"},
        BadInputCase{"manyEmptyLinesBeforeTheEntry",
                     {write("SITES.LST", std::string(8u << 20, '\n') + "1 SITE1.DAT\r\n")},
                     0, "", nullptr,
                     // Eight million lines kept in memory would need far more.
                     [](RunDirectory::RunOptions& o) {
                       o.addressSpaceLimit = 128L << 20;
                       o.timeoutSeconds = 120;  // slow only under the sanitizers
                     }},

        // ---- the check and the plan of the shards stream the run control file:
        // a record costs a few tens of bytes at most, not its report or its name
        BadInputCase{"checkOfManyRunRecords", {write("KOVARUN.DAT", manyRunRecords(100000))}, 0, "", nullptr,
                     [](RunDirectory::RunOptions& o) {
                       o.arguments = {"--check"};
                       o.discardStandardOutput = true;
                       o.addressSpaceLimit = 128L << 20;
                       o.timeoutSeconds = 120;
                     }},
        BadInputCase{"listOfAMillionRunRecords", {write("KOVARUN.DAT", manyRunRecords(1000000))}, 0, "", nullptr,
                     [](RunDirectory::RunOptions& o) {
                       o.arguments = {"--shards", "2", "--list"};
                       o.discardStandardOutput = true;
                       o.addressSpaceLimit = 128L << 20;
                       o.timeoutSeconds = 120;
                     }},
        // One name: one group, so shard 2 has no run to make once it is planned.
        BadInputCase{"shardOfAMillionRunRecords", {write("KOVARUN.DAT", manyRunRecords(1000000))}, 0, "",
                     [](const RunDirectory&, const RunDirectory::Result& r) { EXPECT_EQ(r.standardOutput, ""); },
                     [](RunDirectory::RunOptions& o) {
                       o.arguments = {"--shard", "2/2"};
                       o.addressSpaceLimit = 128L << 20;
                       o.timeoutSeconds = 120;
                     }},

        // ---- a station missing from its list
        BadInputCase{"siteNotInList", {write("KOVARUN.DAT", crlf({"'FARM1' 7 1 1", "'STOP' 0 0 0"}))}, 2,
                     "kova: KOVARUN\\.DAT, line 1: site 7 is not in the site list SITES\\.LST\n"},
        BadInputCase{"statisticsNotInListOnTheSecondRun",
                     {write("KOVARUN.DAT", crlf({"'FARM1' 1 1 1", "'FARM2' 1 4 1", "'STOP' 0 0 0"}))}, 2,
                     "kova: KOVARUN\\.DAT, line 2: monthly statistics station 4 is not in the statistics list "
                     "STATS\\.LST\n",
                     [](const RunDirectory& dir, const RunDirectory::Result& r) {
                       EXPECT_NE(r.standardOutput.find(" WPM1 NO =           4 NOT IN WPM1 LIST FILE\n"),
                                 std::string::npos);
                       EXPECT_NE(dir.read("FARM1.OUT").find("SUMMARY TABLE"), std::string::npos);
                     }},
        // ---- the opt-in station model file beside the statistics file
        BadInputCase{"stationModelWithoutHeader", {write("STATS1.DAT.FIT", "TMAX-WET 1 2 3\r\n")}, 2,
                     "kova: STATS1\\.DAT\\.FIT, line 1: not a station model file: the first line is not "
                     "'KOVA STATION MODEL 1'\n"},
        BadInputCase{"stationModelInPart",
                     {write("STATS1.DAT.FIT", crlf({"KOVA STATION MODEL 1", "RAD-WET 1 1 1 1 1 1 1 1 1 1 1 1"}))},
                     2,
                     "kova: STATS1\\.DAT\\.FIT, line 2: the radiation entries are given in part: RAD-DRY is "
                     "missing \\(a group is given whole or not at all\\)\n"},
        BadInputCase{"stationModelOccurrenceOutOfRange",
                     {write("STATS1.DAT.FIT", crlf({"KOVA STATION MODEL 1", "OCCURRENCE DJF HYBRID 9"}))}, 2,
                     "kova: STATS1\\.DAT\\.FIT, line 2: OCCURRENCE DJF HYBRID: the log odds ratio 9 is outside "
                     "-5 to 5\n"},
        BadInputCase{"stationModelIsADirectory", {directory("STATS1.DAT.FIT")}, 2,
                     "kova: STATS1\\.DAT\\.FIT: cannot open: Is a directory\n"},
        // Inconsistent correlations are repaired, said once for each run, and the runs are made.
        BadInputCase{"stationModelRepaired",
                     {write("STATS1.DAT.FIT",
                            crlf({"KOVA STATION MODEL 1", "LAG0 DJF 1 0.95 0.9 0.95 1 -0.9 0.9 -0.9 1",
                                  "LAG1 DJF 0 0 0 0 0 0 0 0 0", "LAG0 MAM 1 0 0 0 1 0 0 0 1",
                                  "LAG1 MAM 0 0 0 0 0 0 0 0 0", "LAG0 JJA 1 0 0 0 1 0 0 0 1",
                                  "LAG1 JJA 0 0 0 0 0 0 0 0 0", "LAG0 SON 1 0 0 0 1 0 0 0 1",
                                  "LAG1 SON 0 0 0 0 0 0 0 0 0"})),
                      write("KOVARUN.DAT", crlf({"'FARM1' 1 1 1", "'STOP' 0 0 0"}))},
                     0,
                     "kova: STATS1\\.DAT\\.FIT, line 2: season DJF: the correlations are inconsistent and are "
                     "repaired: lag-0 matrix not positive definite, shrunk by [0-9.]+ towards the identity\n",
                     firstRunOutputsExist},
        BadInputCase{"missingStatisticsList", {remove("STATS.LST")}, 2,
                     "kova: KOVAFILE\\.DAT, line 2: cannot open statistics list STATS\\.LST: "
                     "No such file or directory\n",
                     [](const RunDirectory& dir, const RunDirectory::Result&) {
                       EXPECT_FALSE(dir.exists("STATS.LST")) << "a missing input is not created";
                     }},

        // ---- the pause after a missing wind station
        BadInputCase{"windNotInListWithASilentPipe",
                     {write("KOVARUN.DAT", crlf({"'FARM1' 1 1 9", "'STOP' 0 0 0"}))},
                     2,
                     "kova: KOVARUN\\.DAT, line 1: wind station 9 is not in the wind list WIND\\.LST "
                     "\\(WIND NO = 9 NOT IN MO WIND LIST FILE\\)\n",
                     noOutputsOfTheStoppedRun,
                     [](RunDirectory::RunOptions& o) { o.silentPipeInput = true; }},
        BadInputCase{"windNotInListWithEndlessInput",
                     {write("KOVARUN.DAT", crlf({"'FARM1' 1 1 9", "'STOP' 0 0 0"}))},
                     2,
                     "kova: KOVARUN\\.DAT, line 1: wind station 9 .*\n", nullptr,
                     [](RunDirectory::RunOptions& o) {
                       o.standardInput = "/dev/zero";
                       o.addressSpaceLimit = 128L << 20;
                     }},

        // ---- a run must not destroy its own input
        BadInputCase{"dailyOutputIsTheMeasuredFile",
                     {write("SITE1.DAT", siteFile("   11990   1   1   0   1   0   0", "   45.00  -93.00", "FARM1.DLY")),
                      write("FARM1.DLY", measuredFile(365))},
                     2,
                     "kova: FARM1\\.DLY: the daily output of run FARM1 is also its measured daily weather file "
                     "FARM1\\.DLY; not replaced\n",
                     [](const RunDirectory& dir, const RunDirectory::Result&) {
                       EXPECT_EQ(dir.read("FARM1.DLY"), measuredFile(365)) << "the data are kept";
                       EXPECT_FALSE(dir.exists("FARM1.OUT")) << "nothing was opened";
                     }},
        BadInputCase{"summaryOverTheSiteList", {write("KOVARUN.DAT", crlf({"'SITES' 1 1 1", "'STOP' 0 0 0"})),
                                                write("KOVAFILE.DAT", crlf({"SITELIST  SITES.OUT", "STATLIST  STATS.LST",
                                                                            "WINDLIST  WIND.LST"})),
                                                write("SITES.OUT", "1 SITE1.DAT\r\n")},
                     2, "kova: SITES\\.OUT: the summary report of run SITES is also its site list SITES\\.OUT; "
                        "not replaced\n"},

        // ---- an output over a file another run reads, found before any run starts
        BadInputCase{"laterRunReplacesAStatisticsFile",
                     {write("STATS.LST", "1 SHARED.ERR 45.00 -93.00\r\n"), write("SHARED.ERR", "kept\r\n"),
                      write("KOVARUN.DAT", crlf({"'FARM1' 1 1 1", "'SHARED' 1 1 1", "'STOP' 0 0 0"}))},
                     2,
                     "kova: SHARED\\.ERR: the error report of run SHARED \\(record 2\\) would replace the monthly "
                     "statistics file SHARED\\.ERR that run FARM1 \\(record 1\\) reads; no run was made\n",
                     [](const RunDirectory& dir, const RunDirectory::Result& r) {
                       EXPECT_EQ(dir.read("SHARED.ERR"), "kept\r\n");
                       EXPECT_FALSE(dir.exists("FARM1.OUT")) << "no run was made";
                       EXPECT_EQ(r.standardOutput, "");
                     }},
        BadInputCase{"laterRunReplacesAMeasuredFileNamedAsAPath",
                     {write("SITES.LST", "1 SITE1.DAT\r\n2 SITE2.DAT\r\n"),
                      write("SITE2.DAT", siteFile("   11990   1   1   0   1   0   0", "   45.00  -93.00", "./OBS.DLY")),
                      write("OBS.DLY", measuredFile(365)),
                      write("KOVARUN.DAT", crlf({"'FARM1' 2 1 1", "'FARM2' 1 1 1", "'OBS' 1 1 1", "'STOP' 0 0 0"}))},
                     2,
                     "kova: OBS\\.DLY: the daily output of run OBS \\(record 3\\) would replace the measured daily "
                     "weather file \\./OBS\\.DLY that run FARM1 \\(record 1\\) reads; no run was made\n",
                     [](const RunDirectory& dir, const RunDirectory::Result&) {
                       EXPECT_EQ(dir.read("OBS.DLY"), measuredFile(365));
                     }},
        // Consecutive runs of one name write one set of files, put in place
        // when the last has ended: the second cannot read the first's.
        BadInputCase{"continuedRunReadsItsOwnDailyOutput",
                     {write("SITES.LST", "1 SITE1.DAT\r\n2 SITE2.DAT\r\n"),
                      write("SITE2.DAT", siteFile("   11990   1   1   0   1   0   0", "   45.00  -93.00", "FARM1.DLY")),
                      write("KOVARUN.DAT", crlf({"'FARM1' 1 1 1", "'FARM1' 2 1 1", "'STOP' 0 0 0"}))},
                     2,
                     "kova: FARM1\\.DLY: the daily output of run FARM1 is also its measured daily weather file "
                     "FARM1\\.DLY; not replaced\n"},

        // ---- names
        BadInputCase{"nulInTheRunName", {write("KOVARUN.DAT", std::string("'A\0B' 1 1 1\r\n'STOP' 0 0 0\r\n", 27))}, 2,
                     "kova: KOVARUN\\.DAT, line 1: the run name 'A\\\\0B' holds a control character\n",
                     [](const RunDirectory& dir, const RunDirectory::Result&) {
                       EXPECT_FALSE(dir.exists("A")) << "no output at all";
                     }},
        BadInputCase{"escapeInAListedName", {write("SITES.LST", "1 'SITE\x1b[2J.DAT'\r\n")}, 2,
                     "kova: SITES\\.LST, line 1: the site file name 'SITE\\\\x1b\\[2J\\.DAT' holds a control "
                     "character\n",
                     noRawControlCharacters},
        BadInputCase{"blankListedName", {write("SITES.LST", "1 '   '\r\n")}, 2,
                     "kova: SITES\\.LST, line 1: the site file name is blank\n"},
        BadInputCase{"misspeltListedName", {write("SITES.LST", "1 SITE9.DAT\r\n")}, 2,
                     "kova: SITES\\.LST, line 1: cannot open site file SITE9\\.DAT: No such file or directory\n",
                     [](const RunDirectory& dir, const RunDirectory::Result&) {
                       EXPECT_FALSE(dir.exists("SITE9.DAT")) << "no empty file left behind";
                     }},
        BadInputCase{"noStatisticsFileChosen",
                     {write("KOVARUN.DAT", crlf({"'TIE' 1 0 1", "'STOP' 0 0 0"})), write("STATS.LST", "")},
                     2,
                     "kova: KOVARUN\\.DAT, line 1: run TIE chooses no monthly statistics file: STATS\\.LST yields "
                     "no station, and no earlier run chose one\n"},

        // ---- line ends and byte-order marks
        BadInputCase{"byteOrderMarkInTheRunControlFile", {write("KOVARUN.DAT", "\xEF\xBB\xBF" + kRuns)}, 0, "",
                     [](const RunDirectory& dir, const RunDirectory::Result& r) {
                       EXPECT_TRUE(dir.exists("FARM1.OUT"));
                       EXPECT_EQ(r.standardOutput.substr(0, 16), "  ASTN    FARM1 ");
                     }},
        BadInputCase{"crCrLfFileList",
                     {write("KOVAFILE.DAT", "SITELIST  SITES.LST\r\r\nSTATLIST  STATS.LST\r\r\nWINDLIST  WIND.LST\r\r\n")},
                     0, "",
                     [](const RunDirectory& dir, const RunDirectory::Result&) {
                       for (const auto& entry : fs::directory_iterator(dir.path()))
                         EXPECT_EQ(entry.path().filename().string().find('\r'), std::string::npos)
                             << "a file named with a CR";
                     }},

        // ---- values a field cannot hold
        BadInputCase{"numberBeyondTheFloatRange", {write("SITE1.DAT", siteFile("   31990   1   1", "  1.0E39"))}, 2,
                     "kova: SITE1\\.DAT, line 5: cannot read '  1\\.0E39' as a number\n"},
        BadInputCase{"notANumberText", {write("SITE1.DAT", siteFile("   31990   1   1", "     NaN"))}, 2,
                     "kova: SITE1\\.DAT, line 5: cannot read '     NaN' as a number\n"},
        BadInputCase{"startDayZero", {write("SITE1.DAT", siteFile("   31990   1   0"))}, 2,
                     "kova: SITE1\\.DAT, line 4: beginning day 0 is below 1\n"},
        BadInputCase{"startDayNegative", {write("SITE1.DAT", siteFile("   31990   1-999"))}, 2,
                     "kova: SITE1\\.DAT, line 4: beginning day -999 is below 1\n"},
        BadInputCase{"latitudeBeyondThePole", {write("SITE1.DAT", siteFile("   31990   1   1", "   95.00  -93.00"))}, 2,
                     "kova: SITE1\\.DAT, line 5: latitude 95 is outside -90 to 90\n"},
        BadInputCase{"startDayPastTheMonthEndRuns", {write("SITE1.DAT", siteFile("   11990   4  31"))}, 0, ""},

        // ---- a measured record that cannot be read: generated from there on, and said so
        BadInputCase{"unreadableMeasuredRecord",
                     {write("SITE1.DAT", siteFile("   11990   1   1   0   1   0   0", "   45.00  -93.00", "OBS.DLY")),
                      write("OBS.DLY", measuredFile(365, 40))},
                     0,
                     // Both runs of the example read the file.
                     "(kova: OBS\\.DLY, line 40: cannot read '  wet ' as a number; the rest of the run is "
                     "generated\n){2}",
                     [](const RunDirectory& dir, const RunDirectory::Result&) {
                       EXPECT_NE(dir.read("FARM1.OUT").find("1990   2   9 RAIN, TEMP, RAD, WIND"), std::string::npos);
                     }},
        // ---- realizations
        BadInputCase{"realizationNotAWholeNumber", {write("KOVARUN.DAT", crlf({"'FARM1' 1 1 1 2.5", "'STOP' 0 0 0"}))},
                     2,
                     "kova: KOVARUN\\.DAT, line 1: cannot read '2\\.5' as a realization \\(a whole number, 0 or "
                     "more\\)\n"},
        BadInputCase{"negativeRealization", {write("KOVARUN.DAT", crlf({"'FARM1' 1 1 1 -3", "'STOP' 0 0 0"}))}, 2,
                     "kova: KOVARUN\\.DAT, line 1: realization -3 is negative; realizations count from 1 "
                     "\\(0: none\\)\n"},
        BadInputCase{"realizationBeyondTheBuiltInStreams",
                     {write("KOVARUN.DAT", crlf({"'FARM1' 1 1 1", "'FARM2' 1 1 1 736", "'STOP' 0 0 0"}))}, 2,
                     "kova: KOVARUN\\.DAT, line 2: run FARM2: realization 736 is beyond the 735 realizations of "
                     "the MINSTD streams\n",
                     firstRunOutputsExist},
        BadInputCase{"realizationBeyondThePcgStreams",
                     {write("KOVARUN.DAT", crlf({"'FARM1' 1 1 1 1048577 pcg32", "'STOP' 0 0 0"}))}, 2,
                     "kova: KOVARUN\\.DAT, line 1: run FARM1: realization 1048577 is beyond the 1048576 "
                     "realizations of the PCG32 streams\n"},
        BadInputCase{"unknownStreamFamily", {write("KOVARUN.DAT", crlf({"'FARM1' 1 1 1 4 PGC32", "'STOP' 0 0 0"}))}, 2,
                     "kova: KOVARUN\\.DAT, line 1: 'PGC32' after the realization names no stream family "
                     "\\(MINSTD or PCG32\\)\n"},
        BadInputCase{"pcgRealizationZero", {write("KOVARUN.DAT", crlf({"'FARM1' 1 1 1 0 PCG32", "'STOP' 0 0 0"}))}, 2,
                     "kova: KOVARUN\\.DAT, line 1: run FARM1: the PCG32 streams have realizations 1 and up, "
                     "not 0\n"},
        BadInputCase{"realizationRunTooLongForItsSegment",
                     {write("KOVARUN.DAT", crlf({"'FARM1' 1 1 1 5", "'STOP' 0 0 0"})),
                      write("SITE1.DAT", siteFile(" 3011990   1   1   0   0   0   0"))},
                     2,
                     "kova: KOVARUN\\.DAT, line 1: run FARM1: realizations of the MINSTD streams allow runs of at "
                     "most 300 years; this run asks for 301 \\(the PCG32 streams allow longer runs\\)\n"},
        BadInputCase{"realizationWithGeneratorCycles",
                     {write("KOVARUN.DAT", crlf({"'FARM1' 1 1 1 5", "'STOP' 0 0 0"})),
                      write("SITE1.DAT", siteFile("   31990   1   1   0   0   2   0"))},
                     2,
                     "kova: KOVARUN\\.DAT, line 1: run FARM1 names realization 5, and its site file SITE1\\.DAT "
                     "asks for 2 generator cycles: a realization replaces the cycles, give one or the other\n"},
        BadInputCase{"defaultRealizationBeyondCapacityNamesItsSource", {}, 2,
                     "kova: --realization 900: realization 900 is beyond the 735 realizations of the MINSTD "
                     "streams\nusage: kova .*\n(.*\n)+\\(kova --help shows more\\)\n",
                     nullptr, [](RunDirectory::RunOptions& o) { o.arguments = {"--realization", "900"}; }},
        BadInputCase{"defaultRealizationWithCycles", {write("SITE1.DAT", siteFile("   31990   1   1   0   0   2   0"))},
                     2,
                     "kova: KOVARUN\\.DAT, line 1: run FARM1 names realization 3 \\(the default realization\\), "
                     "and its site file SITE1\\.DAT asks for 2 generator cycles: a realization replaces the cycles, "
                     "give one or the other\n",
                     nullptr, [](RunDirectory::RunOptions& o) { o.arguments = {"--realization", "3"}; }}),
    [](const auto& info) { return std::string(info.param.name); });

// Running out of memory where no run is made (the plan of the shards, the
// check) ends as it does in a run: one line, status 1, never an abort.
TEST(BadInputRuns, OutOfMemoryInTheShardPlanIsStatusOne) {
#if defined(KOVA_SANITIZED_BUILD)
  GTEST_SKIP() << "a sanitizer build maps terabytes: no address space limit";
#endif
  RunDirectory dir("out-of-memory-plan");
  dir.copyFrom(kMinimal);
  apply(dir, write("KOVARUN.DAT", manyRunRecords(1000000)));
  RunDirectory::RunOptions options;
  options.arguments = {"--shards", "2", "--list"};
  options.discardStandardOutput = true;
  options.addressSpaceLimit = 40L << 20;  // the plan of a million runs needs about 50 MB
  RunDirectory::Result result = dir.runWith(options);
  EXPECT_EQ(result.exitStatus, 1) << "-1: ended by a signal";
  EXPECT_EQ(result.standardError, "kova: out of memory\n");
}

// A later run that reads an earlier run's daily output as measured weather
// reads all of it: the same as when the first run was made by another
// process before.
TEST(BadInputRuns, LaterRunReadsAnEarlierRunsWholeDailyOutput) {
  const std::string sites = "1 SITE1.DAT\r\n2 SITE2.DAT\r\n";
  const std::string site2 = siteFile("   31990   1   1   0   1   0   0", "   45.00  -93.00", "FARM1.DLY");
  RunDirectory together("later-reads-together");
  together.copyFrom(kMinimal);
  apply(together, write("SITES.LST", sites));
  apply(together, write("SITE2.DAT", site2));
  apply(together, write("KOVARUN.DAT", crlf({"'FARM1' 1 1 1", "'FARM2' 2 1 1", "'STOP' 0 0 0"})));
  ASSERT_EQ(together.run().exitStatus, 0);

  RunDirectory apart("later-reads-apart");
  apart.copyFrom(kMinimal);
  apply(apart, write("SITES.LST", sites));
  apply(apart, write("SITE2.DAT", site2));
  apply(apart, write("KOVARUN.DAT", crlf({"'FARM1' 1 1 1", "'STOP' 0 0 0"})));
  ASSERT_EQ(apart.run().exitStatus, 0);
  apply(apart, write("KOVARUN.DAT", crlf({"'FARM2' 2 1 1", "'STOP' 0 0 0"})));
  ASSERT_EQ(apart.run().exitStatus, 0);

  EXPECT_EQ(maskRunTimes(together.read("FARM2.DLY")), maskRunTimes(apart.read("FARM2.DLY")));
  EXPECT_EQ(maskRunTimes(together.read("FARM2.OUT")), maskRunTimes(apart.read("FARM2.OUT")));
}

// With standard output closed (kova >&-), the console lines must not land
// in the first output file opened.
TEST(BadInputRuns, ClosedStandardDescriptorsKeepTheOutputsClean) {
  RunDirectory reference("closed-reference");
  reference.copyFrom(kMinimal);
  ASSERT_EQ(reference.run().exitStatus, 0);
  RunDirectory closed("closed-descriptors");
  closed.copyFrom(kMinimal);
  RunDirectory::RunOptions options;
  options.closeStandardOutput = true;
  options.closeStandardError = true;
  options.standardInput = "";
  RunDirectory::Result result = closed.runWith(options);
  EXPECT_EQ(result.exitStatus, 0);
  for (const char* name : {"FARM1.OUT", "FARM1.DLY", "FARM1.ERR", "FARM2.OUT"})
    EXPECT_EQ(maskRunTimes(closed.read(name)), maskRunTimes(reference.read(name))) << name;
}

}  // namespace
}  // namespace kova::testing
