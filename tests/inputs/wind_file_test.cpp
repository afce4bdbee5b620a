#include "inputs/wind_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reports/general_information.h"
#include "support/run_directory.h"
#include "support/stop_expectations.h"

namespace kova {
namespace {

using testing::RunDirectory;

TEST(PowerLogIntegral, IsCloseToTheGammaFunction) {
  // Gamma(1.5) = 0.8862 and Gamma(2) = 1; the trapezoids leave out the part
  // near 0 and overestimate the convex integrand elsewhere.
  EXPECT_NEAR(powerLogIntegral(0.5f), 0.8807, 2e-4);
  EXPECT_NEAR(powerLogIntegral(1.0f), 1.0010, 2e-4);
}

std::string directionLine() { return std::string(12 * 6, ' ').replace(0, 6, "  6.25"); }

// Header lines, the mean speeds line and `directions` direction lines.
std::vector<std::string> windFile(const std::string& means, int directions = 16) {
  std::vector<std::string> lines = {"WIND HEADER 1", "WIND HEADER 2", means};
  for (int i = 0; i < directions; ++i) lines.push_back(directionLine());
  return lines;
}

std::string row(const std::vector<const char*>& fields) {
  std::string line = " WSPD";
  for (const char* f : fields) line += f;
  return line + "  WSPD";
}

// The wind file as a run reads it: the speeds, their row and power line in
// the summary, then the directions.
void readAndReport(InputFile& wind, StationParameters& station, OutputFile& summary) {
  readWindSpeeds(wind, station);
  writeWindSpeedRow(summary, station);
  readWindDirections(wind, station);
}

const char* const kPowerLine = "         WIND SPEED MOD EXP POWER PARM =   0.50";

class WindFileTest : public ::testing::Test {
 protected:
  WindFileTest() : dir_(::testing::UnitTest::GetInstance()->current_test_info()->name()) {
    station_.windPower = 0.5f;
  }
  std::string path(const char* name) const { return (dir_.path() / name).string(); }
  // Reads the wind file of `lines` and returns the summary lines written.
  std::vector<std::string> read(const std::vector<std::string>& lines) {
    dir_.write("WIND.DAT", lines);
    InputFile wind;
    openWindFile(wind, path("WIND.DAT"));
    OutputFile summary;
    summary.open(path("RUN.OUT"));
    readAndReport(wind, station_, summary);
    summary.close();
    return dir_.lines("RUN.OUT");
  }
  RunDirectory dir_;
  StationParameters station_;
};

TEST_F(WindFileTest, FieldsWithoutPointAreHundredthsAndBlanksTakeTheStatisticsValue) {
  for (int m = 1; m <= 12; ++m) station_.statisticsWindSpeed[m] = 2.0f;
  std::vector<std::string> summary = read(windFile("   350  3.75" + std::string(48, ' ') + "   100    55"));
  EXPECT_FLOAT_EQ(station_.WSPD[1], 3.5f);
  EXPECT_FLOAT_EQ(station_.WSPD[2], 3.75f);
  for (int m = 3; m <= 10; ++m) EXPECT_FLOAT_EQ(station_.WSPD[m], 2.0f) << m;
  EXPECT_FLOAT_EQ(station_.WSPD[11], 1.0f);
  EXPECT_FLOAT_EQ(station_.WSPD[12], 0.55f);
  // (3.5 + 3.75 + 8 * 2 + 1 + 0.55) / 12 = 24.8 / 12
  EXPECT_NEAR(station_.annualMeanWSPD, 2.0667, 1e-4);
  const float g = powerLogIntegral(0.5f);
  for (int m = 1; m <= 12; ++m) EXPECT_FLOAT_EQ(station_.windScale[m], station_.WSPD[m] / g) << m;
  ASSERT_EQ(summary.size(), 3u);
  EXPECT_EQ(summary[0], row({"     3.50", "     3.75", "     2.00", "     2.00", "     2.00", "     2.00",
                             "     2.00", "     2.00", "     2.00", "     2.00", "     1.00", "     0.55",
                             "     2.07"}));
  EXPECT_EQ(summary[1], "");
  EXPECT_EQ(summary[2], kPowerLine);
}

TEST_F(WindFileTest, BlankMeansLineTakesEveryMonthFromTheStatistics) {
  for (int m = 1; m <= 12; ++m) station_.statisticsWindSpeed[m] = 4.0f;
  std::vector<std::string> summary = read(windFile(""));
  EXPECT_FLOAT_EQ(station_.annualMeanWSPD, 4.0f);
  ASSERT_FALSE(summary.empty());
  EXPECT_EQ(summary[0], row(std::vector<const char*>(13, "     4.00")));
}

TEST_F(WindFileTest, NoJanuaryMeanLeavesTheScalesUndivided) {
  station_.statisticsWindSpeed[2] = 3.0f;
  read(windFile(""));
  EXPECT_FLOAT_EQ(station_.windScale[1], 0.0f);
  EXPECT_FLOAT_EQ(station_.windScale[2], 3.0f);
  EXPECT_FLOAT_EQ(station_.windScale[3], 0.0f);
}

TEST_F(WindFileTest, LinesAfterTheDirectionsAreNotRead) {
  std::vector<std::string> lines = windFile("   500");
  lines.push_back("LINE 20 IS NO NUMBER");
  read(lines);
  EXPECT_FLOAT_EQ(station_.WSPD[1], 5.0f);
}

TEST_F(WindFileTest, FileWithoutTheLastDirectionLineStopsAfterThePowerLine) {
  dir_.write("WIND.DAT", windFile("   500", 15));  // 18 lines
  const std::string windName = path("WIND.DAT");
  const std::string summaryName = path("RUN.OUT");
  EXPECT_TRUE(testing::stops(
      [&] {
        InputFile wind;
        openWindFile(wind, windName);
        OutputFile summary;
        summary.open(summaryName);
        readAndReport(wind, station_, summary);
      },
      ExitStatus::kBadInput, "WIND\\.DAT, line 19"));
  std::vector<std::string> summary = dir_.lines("RUN.OUT");
  ASSERT_EQ(summary.size(), 3u);
  EXPECT_EQ(summary[0].substr(0, 14), " WSPD     5.00");
  EXPECT_EQ(summary[2], kPowerLine);
}

TEST_F(WindFileTest, UnreadableDirectionLineStops) {
  std::vector<std::string> lines = windFile("   500");
  lines[10] = "  6.25 north";
  dir_.write("WIND.DAT", lines);
  const std::string windName = path("WIND.DAT");
  const std::string summaryName = path("RUN.OUT");
  EXPECT_TRUE(testing::stops(
      [&] {
        InputFile wind;
        openWindFile(wind, windName);
        OutputFile summary;
        summary.open(summaryName);
        readAndReport(wind, station_, summary);
      },
      ExitStatus::kBadInput, "WIND\\.DAT, line 11"));
}

}  // namespace
}  // namespace kova
