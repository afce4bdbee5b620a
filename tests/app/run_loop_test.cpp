#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/run_directory.h"
#include "support/station_files.h"

namespace kova::testing {
namespace {

int countLines(const std::vector<std::string>& lines, const std::string& text) {
  return static_cast<int>(std::count(lines.begin(), lines.end(), text));
}

bool contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

TEST(RunLoop, TwoRunsEachWriteEchoBannerAndErrorHeader) {
  RunDirectory dir("two-runs");
  writeStation(dir, {});
  dir.write("KOVARUN.DAT", {"'FIRST' 1 1 1", "SECOND 1 0 0", "'END' 0 0 0"});
  RunDirectory::Result result = dir.run();
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(result.standardOutput, "  ASTN    FIRST               \n  ASTN    SECOND              \n");
  EXPECT_EQ(result.standardError, "");
  for (const std::string name : {"FIRST", "SECOND"}) {
    std::vector<std::string> out = dir.lines(name + ".OUT");
    ASSERT_GE(out.size(), 7u);
    EXPECT_EQ(out[0], "1");
    EXPECT_EQ(out[1].substr(0, 15), "    KOVA v.0722");
    EXPECT_EQ(out[2], "");
    EXPECT_EQ(out[3], "          " + std::string("TEST STATION TITLE ONE") + std::string(58, ' '));
    EXPECT_EQ(out[6], "     SITE1.DAT   ");
    std::vector<std::string> err = dir.lines(name + ".ERR");
    ASSERT_FALSE(err.empty());
    EXPECT_EQ(err[0], std::string(80 - name.size(), ' ') + name);
    EXPECT_EQ(err.back(), "     # MISSING DAYS--TEMP=        0  PRCP=        0");
    EXPECT_EQ(dir.lines(name + ".DLY").size(), 365u);
  }
}

TEST(RunLoop, SameStationTwiceGivesTheSameOutput) {
  // Every run reads its input files from the first line and reseeds the streams.
  RunDirectory dir("same-station");
  writeStation(dir, {2, 1990, 3, 10});
  dir.write("KOVARUN.DAT", {"A 1 1 1", "B 1 1 -1", "X 0 0 0"});
  ASSERT_EQ(dir.run().exitStatus, 0);
  EXPECT_EQ(maskRunTimes(dir.read("A.OUT")), maskRunTimes(dir.read("B.OUT")));
  EXPECT_EQ(maskRunTimes(dir.read("A.DLY")), maskRunTimes(dir.read("B.DLY")));
  EXPECT_EQ(dir.read("A.ERR").substr(80), dir.read("B.ERR").substr(80));
}

TEST(RunLoop, FirstRecordWithSiteZeroCreatesNoOutput) {
  RunDirectory dir("site-zero");
  writeStation(dir, {});
  dir.write("KOVARUN.DAT", {"'NONE' 0 0 0"});
  RunDirectory::Result result = dir.run();
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardOutput, "");
  for (const char* name : {"NONE.OUT", "NONE.DLY", "NONE.ERR"}) EXPECT_FALSE(dir.exists(name)) << name;
}

TEST(RunLoop, NamesGivingTheSameFilesShareOneSetOfFiles) {
  RunDirectory dir("shared-files");
  writeStation(dir, {});
  dir.write("KOVARUN.DAT", {"'AB' 1 1 1", "' AB' 1 1 1", "'Z' 0 0 0"});
  ASSERT_EQ(dir.run().exitStatus, 0);
  std::vector<std::string> out = dir.lines("AB.OUT");
  // Two first banners (site file only) and both runs' tables: the first run is kept.
  EXPECT_EQ(countLines(out, "     SITE1.DAT   "), 2 * 1 + 2 * (1 + 1 + 1));
  EXPECT_EQ(countLines(out, " ____________________SUMMARY TABLE____________________"), 2);
  EXPECT_EQ(dir.lines("AB.DLY").size(), 2u * 365u);
  std::vector<std::string> err = dir.lines("AB.ERR");
  EXPECT_EQ(countLines(err, std::string(78, ' ') + "AB"), 2);
}

TEST(RunLoop, SiteNotInListStopsWithItsMessage) {
  RunDirectory dir("site-missing");
  writeStation(dir, {});
  dir.write("KOVARUN.DAT", {"'R1' 7 1 1", "'Z' 0 0 0"});
  RunDirectory::Result result = dir.run();
  EXPECT_EQ(result.exitStatus, 2) << "the run was not made";
  EXPECT_EQ(result.standardOutput, "  ASTN    R1                  \n SITE NO =           7 NOT IN SITE LIST FILE\n");
  EXPECT_EQ(result.standardError, "kova: KOVARUN.DAT, line 1: site 7 is not in the site list SITES.LST\n");
  // The run that stopped leaves nothing: no outputs, no temporaries.
  for (const char* name : {"R1.OUT", "R1.DLY", "R1.ERR"}) EXPECT_FALSE(dir.exists(name)) << name;
  EXPECT_EQ(temporariesIn(dir.path()), std::vector<std::string>{});
}

TEST(RunLoop, StatisticsNotInListStopsWithItsMessage) {
  RunDirectory dir("stats-missing");
  writeStation(dir, {});
  dir.write("KOVARUN.DAT", {"'R1' 1 9 1", "'Z' 0 0 0"});
  RunDirectory::Result result = dir.run();
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_TRUE(contains(result.standardOutput, "\n WPM1 NO =           9 NOT IN WPM1 LIST FILE\n"))
      << result.standardOutput;
  EXPECT_EQ(result.standardError,
            "kova: KOVARUN.DAT, line 1: monthly statistics station 9 is not in the statistics list STATS.LST\n");
  EXPECT_FALSE(dir.exists("R1.OUT")) << "a run that stops puts no output in place";
}

TEST(RunLoop, WindNotInListWritesToTheSummaryAndDoesNotHangWithoutInput) {
  RunDirectory dir("wind-missing");
  writeStation(dir, {});
  dir.write("KOVARUN.DAT", {"'R1' 1 1 5", "'Z' 0 0 0"});
  RunDirectory::Result result = dir.run();
  EXPECT_EQ(result.exitStatus, 2);
  // The run stopped, so its summary report (which says it too) is not put
  // in place: the message on standard error carries its text.
  EXPECT_FALSE(dir.exists("R1.OUT"));
  EXPECT_EQ(result.standardError,
            "kova: KOVARUN.DAT, line 1: wind station 5 is not in the wind list WIND.LST"
            " (WIND NO = 5 NOT IN MO WIND LIST FILE)\n");
  EXPECT_EQ(result.standardOutput, "  ASTN    R1                  \n Press Enter to end the program.\n");
}

TEST(RunLoop, ShortSiteFileStopsNamingTheFile) {
  RunDirectory dir("short-site");
  writeStation(dir, {});
  dir.write("SITE1.DAT", {"TITLE 1", "TITLE 2", "TITLE 3", "   1199001  01   0   0   0   0"});
  dir.write("KOVARUN.DAT", {"'R1' 1 1 1", "'Z' 0 0 0"});
  RunDirectory::Result result = dir.run();
  EXPECT_NE(result.exitStatus, 0);
  EXPECT_EQ(result.standardError, "kova: SITE1.DAT, line 5: end of file\n");
  EXPECT_FALSE(dir.exists("R1.OUT"));
  EXPECT_EQ(temporariesIn(dir.path()), std::vector<std::string>{});
}

TEST(RunLoop, RunControlFileWithoutTerminatorStopsAfterTheCompleteRuns) {
  RunDirectory dir("no-terminator");
  writeStation(dir, {});
  dir.write("KOVARUN.DAT", {"'R1' 1 1 1", "0"});  // a lone 0 is a run name; the read runs out
  RunDirectory::Result result = dir.run();
  EXPECT_NE(result.exitStatus, 0);
  EXPECT_EQ(result.standardError, "kova: KOVARUN.DAT, line 3: end of file\n");
  // R1 had ended when the next record could not be read: its outputs are in place.
  EXPECT_TRUE(contains(dir.read("R1.OUT"), "SUMMARY TABLE"));
  EXPECT_EQ(dir.lines("R1.DLY").size(), 365u);
  EXPECT_EQ(temporariesIn(dir.path()), std::vector<std::string>{});
}

TEST(RunLoop, WindNumberMinusOneReusesThePreviousWindFile) {
  RunDirectory dir("wind-previous");
  writeStation(dir, {});
  dir.write("WIND.LST", {"2 WIND2.DAT 10.0 10.0", "1 WIND1.DAT 45.00 -93.00"});
  std::vector<std::string> wind2 = {"H1", "H2", monthlyLine(std::vector<float>(12, 9.0f), 6)};
  for (int i = 0; i < 16; ++i) wind2.push_back("");
  dir.write("WIND2.DAT", wind2);
  dir.write("KOVARUN.DAT", {"A 1 1 2", "B 1 1 -1", "C 1 1 0", "Z 0 0 0"});
  ASSERT_EQ(dir.run().exitStatus, 0);
  auto windRow = [&](const std::string& name) {
    for (const std::string& line : dir.lines(name))
      if (line.rfind(" WSPD", 0) == 0) return line;
    return std::string();
  };
  EXPECT_EQ(windRow("A.OUT").substr(5, 9), "     9.00");
  EXPECT_EQ(windRow("B.OUT"), windRow("A.OUT"));
  EXPECT_EQ(windRow("C.OUT").substr(5, 9), "     4.90");  // nearest to the site
}

TEST(RunLoop, NoWindFileInTheFirstRunStopsWithAMessage) {
  RunDirectory dir("wind-none");
  writeStation(dir, {});
  dir.write("KOVARUN.DAT", {"A 1 1 -1", "Z 0 0 0"});
  RunDirectory::Result result = dir.run();
  EXPECT_NE(result.exitStatus, 0);
  EXPECT_TRUE(contains(result.standardError, "no monthly wind file")) << result.standardError;
}

}  // namespace
}  // namespace kova::testing
