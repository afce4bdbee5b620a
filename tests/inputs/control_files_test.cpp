#include "inputs/control_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/run_directory.h"

namespace kova {
namespace {

using testing::padded;
using testing::RunDirectory;

class ControlFilesTest : public ::testing::Test {
 protected:
  ControlFilesTest() : dir_(::testing::UnitTest::GetInstance()->current_test_info()->name()) {}

  // Writes `lines` (CR LF) and opens them as an input file.
  InputFile& open(const std::string& name, const std::vector<std::string>& lines) {
    dir_.write(name, lines);
    files_.emplace_back(std::make_unique<InputFile>(path(name)));
    return *files_.back();
  }
  std::string path(const std::string& name) const { return (dir_.path() / name).string(); }

  RunDirectory dir_;
  std::vector<std::unique_ptr<InputFile>> files_;
};

TEST_F(ControlFilesTest, ListNamesAreColumns11To30WithoutBlanks) {
  InputFile& list = open("KOVAFILE.DAT", {"SITELIST  SITES.LST", "IGNORED...  MY STATS.LST         EXTRA",
                                          "0123456789WIND.LST"});
  ListFileNames names = readListNames(list);
  EXPECT_EQ(names.site, "SITES.LST");
  EXPECT_EQ(names.statistics, "MY STATS.LST");  // inner blank kept, column 31 on ignored
  EXPECT_EQ(names.wind, "WIND.LST");
}

TEST_F(ControlFilesTest, RunRecordKeepsValuesLeftOut) {
  InputFile& runs = open("KOVARUN.DAT", {"FIRST 11 12 13", "SECOND /", "THIRD,,22,23", "'A B, C' 31 32 33",
                                         "ABCDEFGHIJKLMNOPQRSTUVWX 41 42 43", "SPLIT 51",
                                         "52 53 IGNORED", "LAST 61 62 63"});
  RunRecord record;
  struct Expected {
    std::string name;
    int site, statistics, wind;
  };
  const Expected expected[] = {
      {"FIRST", 11, 12, 13},
      {"SECOND", 11, 12, 13},  // slash: numbers of the previous record
      {"THIRD", 11, 22, 23},   // empty value: site number of the previous record
      {"A B, C", 31, 32, 33},  // quoted name with a blank and a comma
      {"ABCDEFGHIJKLMNOPQRST", 41, 42, 43},  // 24 characters keep the first 20
      {"SPLIT", 51, 52, 53},                 // continues on the next line, skips its rest
      {"LAST", 61, 62, 63},
  };
  for (const Expected& e : expected) {
    ASSERT_TRUE(readRunRecord(runs, record).ok()) << e.name;
    EXPECT_EQ(record.runName, padded(e.name, 20));
    EXPECT_EQ(record.siteNumber, e.site) << e.name;
    EXPECT_EQ(record.statisticsNumber, e.statistics) << e.name;
    EXPECT_EQ(record.windNumber, e.wind) << e.name;
  }
}

TEST_F(ControlFilesTest, RunRecordReportsEndOfFile) {
  InputFile& runs = open("KOVARUN.DAT", {"ONLY 1 2 3"});
  RunRecord record;
  ASSERT_TRUE(readRunRecord(runs, record).ok());
  EXPECT_EQ(readRunRecord(runs, record).condition, ReadCondition::kEndOfFile);
}

TEST_F(ControlFilesTest, EchoLineShowsTheNameAsRead) {
  RunRecord record;
  record.runName = padded(" AB", 20);
  EXPECT_EQ(runEchoLine(record), "  ASTN     AB                 ");
}

TEST(RightAdjusted, MovesTrailingBlanksToTheFront) {
  EXPECT_EQ(rightAdjusted(padded("AB", 20)), std::string(18, ' ') + "AB");
  EXPECT_EQ(rightAdjusted(padded("A B", 20)), std::string(17, ' ') + "A B");
  EXPECT_EQ(rightAdjusted(padded(" AB", 20)), std::string(18, ' ') + "AB");
  EXPECT_EQ(rightAdjusted("ABCDEFGHIJKLMNOPQRST"), "ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(rightAdjusted(std::string(20, ' ')), std::string(20, ' '));
}

// openRunOutputs creates its files in the working directory.
class OutputNamesTest : public ControlFilesTest {
 protected:
  OutputNamesTest() : previous_(std::filesystem::current_path()) { std::filesystem::current_path(dir_.path()); }
  ~OutputNamesTest() override { std::filesystem::current_path(previous_); }
  std::filesystem::path previous_;
};

TEST_F(OutputNamesTest, SameRunNameContinuesTheOpenFiles) {
  RunOutputs outputs;
  RunRecord first;
  first.runName = padded("SAME", 20);
  openRunOutputs(first, outputs);
  outputs.summary.writeRecord("FIRST RUN");
  RunRecord second;
  second.runName = padded("SAME", 20);
  openRunOutputs(second, outputs);
  outputs.summary.writeRecord("SECOND RUN");
  RunRecord other;
  other.runName = padded("OTHER", 20);
  openRunOutputs(other, outputs);
  outputs.summary.close();
  EXPECT_EQ(dir_.read("SAME.OUT"), "FIRST RUN\r\nSECOND RUN\r\n");
  EXPECT_EQ(outputs.errors.name(), "OTHER.ERR");
}

TEST_F(OutputNamesTest, NamesAreTheTrimmedRunNameAndExtension) {
  struct Case {
    std::string runName, base;
  } const cases[] = {{"AB  ", "AB"}, {"A B", "A B"}, {"AB", "AB"}, {" AB", "AB"}, {"WHEAT1", "WHEAT1"}};
  for (const Case& c : cases) {
    RunRecord record;
    record.runName = padded(c.runName, 20);
    RunOutputs outputs;
    openRunOutputs(record, outputs);
    EXPECT_EQ(outputs.summary.name(), c.base + ".OUT");
    EXPECT_EQ(outputs.daily.name(), c.base + ".DLY");
    EXPECT_EQ(outputs.errors.name(), c.base + ".ERR");
    EXPECT_EQ(record.runName, std::string(20 - c.base.size(), ' ') + c.base) << "right-adjusted after opening";
    for (const char* ext : {".OUT", ".DLY", ".ERR"}) EXPECT_TRUE(dir_.exists(c.base + ext)) << c.base << ext;
  }
}

// A list search by number reads only number and name, so two-value lines do.
TEST_F(ControlFilesTest, FindByNumberTakesTheFirstMatch) {
  InputFile& list = open("SITES.LST", {"3 THREE.DAT", "7 FIRST7.DAT 1.0 2.0", "7 SECOND7.DAT", "9 'NINE A.DAT'"});
  EXPECT_EQ(findByNumber(list, 7), padded("FIRST7.DAT", 20));
  EXPECT_EQ(findByNumber(list, 3), padded("THREE.DAT", 20)) << "the search starts again at the first line";
  EXPECT_EQ(findByNumber(list, 9), padded("NINE A.DAT", 20));
  EXPECT_EQ(findByNumber(list, 4), std::nullopt);
  EXPECT_EQ(findByNumber(list, 3), padded("THREE.DAT", 20)) << "a failed search leaves the list rewound";
}

TEST_F(ControlFilesTest, FindByNumberStopsAtAnUnreadableLine) {
  InputFile& list = open("STATS.LST", {"1 ONE.DAT", "X BAD.DAT", "2 TWO.DAT"});
  EXPECT_EQ(findByNumber(list, 2), std::nullopt);
  EXPECT_EQ(findByNumber(list, 1), padded("ONE.DAT", 20));
}

TEST_F(ControlFilesTest, SearchesInAnEmptyOrMissingListFindNothing) {
  InputFile& empty = open("EMPTY.LST", {});
  EXPECT_EQ(findByNumber(empty, 1), std::nullopt);
  EXPECT_EQ(findNearest(empty, 45.0f, -93.0f), std::nullopt);
  InputFile missing(path("MISSING.LST"));
  EXPECT_TRUE(dir_.exists("MISSING.LST")) << "a missing list is created empty";
  EXPECT_EQ(findByNumber(missing, 1), std::nullopt);
  EXPECT_EQ(findNearest(missing, 45.0f, -93.0f), std::nullopt);
}

TEST_F(ControlFilesTest, FindNearestTiesGoToTheLaterEntry) {
  InputFile& list = open("STATS.LST", {"1 SOUTH.DAT 44.00 -93.00", "2 NORTH.DAT 46.00 -93.00"});
  EXPECT_EQ(findNearest(list, 45.0f, -93.0f), padded("NORTH.DAT", 20));
  EXPECT_EQ(findNearest(list, 44.9f, -93.0f), padded("SOUTH.DAT", 20)) << "the list was rewound";
}

TEST_F(ControlFilesTest, FindNearestUsesSquaredDegreesWithoutProjection) {
  // Distances squared from (60, 10): A 1.0 + 0 = 1.0, B 0 + 0.81 = 0.81,
  // C 0.25 + 0.64 = 0.89. A cosine factor on longitude would choose C.
  InputFile& list = open("WIND.LST", {"1 A.DAT 61.0 10.0", "2 B.DAT 60.0 10.9", "3 C.DAT 60.5 10.8"});
  EXPECT_EQ(findNearest(list, 60.0f, 10.0f), padded("B.DAT", 20));
}

TEST_F(ControlFilesTest, FindNearestEndsAtAnUnreadableLine) {
  InputFile& list = open("WIND.LST", {"1 FAR.DAT 10.0 10.0", "2 BAD.DAT north 10.0", "3 EXACT.DAT 45.0 -93.0"});
  EXPECT_EQ(findNearest(list, 45.0f, -93.0f), padded("FAR.DAT", 20));
  EXPECT_EQ(findByNumber(list, 1), padded("FAR.DAT", 20)) << "rewound after the unreadable line";
}

TEST_F(ControlFilesTest, SiteFileLines) {
  InputFile& site = open("SITE.DAT", {"TITLE ONE", std::string(85, 'T'), "", "  20198000010001   0   0   3   1",
                                      "    4550  -93.00        1234.56", "DAILY WEATHER.DAT   XXX"});
  SiteTitles titles;
  readTitles(site, titles);
  EXPECT_EQ(titles[0], padded("TITLE ONE", 80));
  EXPECT_EQ(titles[1], std::string(80, 'T'));
  EXPECT_EQ(titles[2], std::string(80, ' '));

  RunParameters run;
  readRunParameters(site, run);
  EXPECT_EQ(run.years, 20);
  EXPECT_EQ(run.beginYear, 1980);
  EXPECT_EQ(run.beginMonth, 1);
  EXPECT_EQ(run.beginDay, 1);
  EXPECT_EQ(run.inputVariablesCode, 0);
  EXPECT_EQ(run.generatorCycles, 3);
  EXPECT_EQ(run.ignoreLeapYears, 1);
  EXPECT_EQ(run.startDateCode, 19800101);

  StationParameters station;
  station.BTA = 9.0f;  // a blank field overwrites with 0
  readSiteCoordinates(site, station);
  EXPECT_FLOAT_EQ(station.latitude, 45.50f) << "no point: two implied decimals";
  EXPECT_FLOAT_EQ(station.longitude, -93.0f);
  EXPECT_FLOAT_EQ(station.alphaAdjustment, 0.0f);
  EXPECT_FLOAT_EQ(station.elevation, 1234.56f);
  EXPECT_FLOAT_EQ(station.p5mxYears, 0.0f);
  EXPECT_FLOAT_EQ(station.BTA, 0.0f);
  EXPECT_FLOAT_EQ(station.windPower, 0.0f);

  EXPECT_EQ(readDailyWeatherFileName(site), "DAILY WEATHER.DAT   ");
}

TEST_F(ControlFilesTest, RunParametersStartDateCodeOfALateDate) {
  InputFile& site = open("SITE.DAT", {"  102001  12  31"});
  RunParameters run;
  readRunParameters(site, run);
  EXPECT_EQ(run.startDateCode, 20011231);
}

using ControlFilesDeathTest = ControlFilesTest;

TEST_F(ControlFilesDeathTest, BeginningMonthOutsideTheYearStops) {
  for (const char* line : {"  20198000130001", "  201980   00001"}) {
    InputFile& site = open("BADMONTH.DAT", {"T1", "T2", "T3", line});
    SiteTitles titles;
    readTitles(site, titles);
    RunParameters run;
    EXPECT_EXIT(readRunParameters(site, run), ::testing::ExitedWithCode(kReadFailureExitStatus),
                "BADMONTH\\.DAT, line 4")
        << line;
  }
}

TEST_F(ControlFilesDeathTest, ShortOrUnreadableSiteFileStops) {
  InputFile& shortSite = open("SHORT.DAT", {"T1", "T2"});
  SiteTitles titles;
  EXPECT_EXIT(readTitles(shortSite, titles), ::testing::ExitedWithCode(kReadFailureExitStatus), "SHORT\\.DAT");
  InputFile& badSite = open("BADNUM.DAT", {"  2O"});
  RunParameters run;
  EXPECT_EXIT(readRunParameters(badSite, run), ::testing::ExitedWithCode(kReadFailureExitStatus), "BADNUM\\.DAT");
}

TEST_F(ControlFilesDeathTest, NotInListStopsWriteTheirLineAndEndWithStatusZero) {
  const std::string console = path("CONSOLE.TXT");
  auto toConsoleFile = [&console] {
    if (std::freopen(console.c_str(), "w", stdout) == nullptr) std::_Exit(99);
  };
  // The free-form integer's width is the console's own; the texts are fixed.
  auto expectLine = [this](const std::string& head, const std::string& number, const std::string& tail) {
    std::vector<std::string> lines = dir_.lines("CONSOLE.TXT");
    ASSERT_EQ(lines.size(), 1u);
    const std::string& line = lines[0];
    ASSERT_GE(line.size(), head.size() + tail.size());
    EXPECT_EQ(line.substr(0, head.size()), head);
    EXPECT_EQ(line.substr(line.size() - tail.size()), tail);
    std::string middle = line.substr(head.size(), line.size() - head.size() - tail.size());
    EXPECT_EQ(middle.substr(middle.find_first_not_of(' ')), number);
  };
  EXPECT_EXIT(
      {
        toConsoleFile();
        stopSiteNotInList(5);
      },
      ::testing::ExitedWithCode(0), "");
  expectLine(" SITE NO = ", "5", " NOT IN SITE LIST FILE");
  EXPECT_EXIT(
      {
        toConsoleFile();
        stopStatisticsNotInList(-6);
      },
      ::testing::ExitedWithCode(0), "");
  expectLine(" WPM1 NO = ", "-6", " NOT IN WPM1 LIST FILE");
}

TEST_F(ControlFilesDeathTest, WindNotInListWritesToTheSummaryAndEndsWithStatusZero) {
  const std::string summaryName = path("RUN.OUT");
  EXPECT_EXIT(
      {
        if (std::freopen("/dev/null", "r", stdin) == nullptr) std::_Exit(99);
        OutputFile summary;
        summary.open(summaryName);
        stopWindNotInList(42, summary);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(dir_.read("RUN.OUT"), "         WIND NO =       42NOT IN MO WIND LIST FILE\r\n");
}

}  // namespace
}  // namespace kova
