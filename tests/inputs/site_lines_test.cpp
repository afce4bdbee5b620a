// The lines of a site file and the values a run cannot start from.

#include "inputs/site_lines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/memory_files.h"
#include "support/run_directory.h"
#include "support/stop_expectations.h"

namespace kova {
namespace {

using testing::memoryFile;
using testing::padded;
using testing::stops;

TEST(SiteLines, ReadInFileOrder) {
  InputFile site = memoryFile("SITE.DAT", {"TITLE ONE", std::string(85, 'T'), "", "  20198000010001   0   0   3   1",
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

  ListedName measured = readDailyWeatherFileName(site);
  EXPECT_EQ(measured.name, "DAILY WEATHER.DAT   ");
  EXPECT_EQ(measured.line, 6);
}

TEST(SiteLines, StartDateCodeOfALateDate) {
  InputFile site = memoryFile("SITE.DAT", {"  102001  12  31"});
  RunParameters run;
  readRunParameters(site, run);
  EXPECT_EQ(run.startDateCode, 20011231);
}

// A day past the end of its month is not refused: the run goes on into the
// next month.
TEST(SiteLines, StartDayPastTheMonthEndIsKept) {
  struct Case {
    const char* line;
    int code;
  } const cases[] = {{"   12001  12  32", 20011232}, {"   12001   4  31", 20010431}};
  for (const Case& c : cases) {
    InputFile site = memoryFile("SITE.DAT", {c.line});
    RunParameters run;
    readRunParameters(site, run);
    EXPECT_EQ(run.startDateCode, c.code) << c.line;
  }
}

struct RefusedLine {
  const char* name;
  std::vector<std::string> lines;  // titles left out: read from line 1
  bool coordinates;                // the last line is the coordinates line
  const char* message;
};

void PrintTo(const RefusedLine& c, std::ostream* os) { *os << c.name; }

class SiteLineRefused : public ::testing::TestWithParam<RefusedLine> {};

TEST_P(SiteLineRefused, StopsNamingTheFileAndLine) {
  const RefusedLine& c = GetParam();
  InputFile site = memoryFile("SITE.DAT", c.lines);
  RunParameters run;
  StationParameters station;
  EXPECT_TRUE(stops(
      [&] {
        readRunParameters(site, run);
        if (c.coordinates) readSiteCoordinates(site, station);
      },
      ExitStatus::kBadInput, c.message));
}

INSTANTIATE_TEST_SUITE_P(
    Values, SiteLineRefused,
    ::testing::Values(
        RefusedLine{"month13", {"  20198000130001"}, false, "^SITE\\.DAT, line 1: beginning month 13 is not a month"},
        RefusedLine{"month0", {"  201980   00001"}, false, "^SITE\\.DAT, line 1: beginning month 0 "},
        RefusedLine{"day0", {"  201980   1   0"}, false, "^SITE\\.DAT, line 1: beginning day 0 is below 1$"},
        RefusedLine{"dayNegative", {"  201980   1-999"}, false, "^SITE\\.DAT, line 1: beginning day -999 "},
        RefusedLine{"latitude91", {"   11980   1   1", "   91.00  -93.00"}, true,
                    "^SITE\\.DAT, line 2: latitude 91 is outside -90 to 90$"},
        RefusedLine{"latitudeBelowMinus90", {"   11980   1   1", "  -90.50    0.00"}, true,
                    "^SITE\\.DAT, line 2: latitude -90.5 is outside"},
        RefusedLine{"latitudeBeyondFloat", {"   11980   1   1", "  1.0E39"}, true,
                    "^SITE\\.DAT, line 2: cannot read ' *1.0E39' as a number$"},
        RefusedLine{"shortFile", {}, false, "^SITE\\.DAT, line 1: end of file$"},
        RefusedLine{"letterForDigit", {"  2O"}, false, "^SITE\\.DAT, line 1: cannot read"}),
    [](const auto& info) { return std::string(info.param.name) + "_" + std::to_string(info.index); });

TEST(SiteLines, LatitudesAtThePolesAreKept) {
  for (const char* line : {"   90.00    0.00", "  -90.00    0.00"}) {
    InputFile site = memoryFile("SITE.DAT", {line});
    StationParameters station;
    readSiteCoordinates(site, station);
    EXPECT_EQ(std::abs(station.latitude), 90.0f) << line;
  }
}

}  // namespace
}  // namespace kova
