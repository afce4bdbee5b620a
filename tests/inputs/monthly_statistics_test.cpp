#include "inputs/monthly_statistics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/memory_files.h"
#include "support/run_directory.h"
#include "support/stop_expectations.h"

namespace kova {
namespace {

// Twelve fields of `width` columns holding base + month, January first.
std::string monthLine(int width, float base) {
  std::string line;
  char field[32];
  for (int m = 1; m <= 12; ++m) {
    std::snprintf(field, sizeof field, "%*.2f", width, static_cast<double>(base + static_cast<float>(m)));
    line += field;
  }
  return line;
}

// The value of data line n (3..16) for a month: three digits before the
// point, so that six-column fields fill their columns.
float valueOf(int line, int month) { return 100.0f + 10.0f * static_cast<float>(line) + static_cast<float>(month); }

// Two headers and fourteen data lines of valueOf.
std::vector<std::string> statisticsFile(int width) {
  std::vector<std::string> lines = {"HEADER ONE", "HEADER TWO"};
  for (int n = 3; n <= 16; ++n) lines.push_back(monthLine(width, valueOf(n, 0)));
  return lines;
}

class MonthlyStatisticsTest : public ::testing::Test {
 protected:
  InputFile& open(const std::vector<std::string>& lines) {
    file_ = testing::memoryFile("STATS.DAT", lines);
    return file_;
  }
  InputFile file_;
};

TEST_F(MonthlyStatisticsTest, LinesGoToTheirFieldsInBothLayouts) {
  for (int width : {10, 6}) {
    StationParameters s;
    readMonthlyStatistics(open(statisticsFile(width)), s);
    const MonthlyValues* fields[] = {&s.TMX,   &s.TMN,   &s.SDMX, &s.SDMN, &s.PRCP, &s.SDRF(), &s.SKRF(),
                                     &s.PWD(), &s.PWW(), &s.DAYP, &s.ALPH, &s.RAD,  &s.TDP,   &s.statisticsWindSpeed};
    for (int line = 3; line <= 16; ++line)
      for (int m = 1; m <= 12; ++m)
        EXPECT_FLOAT_EQ((*fields[line - 3])[m], valueOf(line, m))
            << "width " << width << " line " << line << " month " << m;
  }
}

TEST_F(MonthlyStatisticsTest, WideFieldOfBlanksThenNumber) {
  std::vector<std::string> lines = statisticsFile(10);
  lines[2] = "      25.3" + lines[2].substr(10);
  StationParameters s;
  readMonthlyStatistics(open(lines), s);
  EXPECT_FLOAT_EQ(s.TMX[1], 25.3f);
  EXPECT_FLOAT_EQ(s.TMX[2], valueOf(3, 2));
}

TEST_F(MonthlyStatisticsTest, NarrowLineWithNegativeFirstValue) {
  std::vector<std::string> lines = statisticsFile(6);
  lines[2] = " -2.50  1.20" + lines[2].substr(12);
  StationParameters s;
  readMonthlyStatistics(open(lines), s);
  EXPECT_FLOAT_EQ(s.TMX[1], -2.5f);
  EXPECT_FLOAT_EQ(s.TMX[2], 1.2f);
  EXPECT_FLOAT_EQ(s.TMX[12], valueOf(3, 12));
  EXPECT_FLOAT_EQ(s.TDP[12], valueOf(15, 12));
}

TEST_F(MonthlyStatisticsTest, NarrowLineThatPassesTheProbeIsReadWide) {
  std::vector<std::string> lines = statisticsFile(10);
  lines[2] = "  12.3  14.5";
  StationParameters s;
  readMonthlyStatistics(open(lines), s);
  EXPECT_FLOAT_EQ(s.TMX[1], 12.314f);
  EXPECT_FLOAT_EQ(s.TMX[2], 0.5f) << "columns 11-20 hold the rest of the second narrow field";
}

TEST_F(MonthlyStatisticsTest, ShortWideLineGivesZerosBeyondItsEnd) {
  std::vector<std::string> lines = statisticsFile(10);
  lines[6] = lines[6].substr(0, 30);  // PRCP
  lines[7] = "";                       // SDRF
  StationParameters s;
  s.PRCP[12] = 99.0f;
  readMonthlyStatistics(open(lines), s);
  EXPECT_FLOAT_EQ(s.PRCP[1], valueOf(7, 1));
  EXPECT_FLOAT_EQ(s.PRCP[3], valueOf(7, 3));
  for (int m = 4; m <= 12; ++m) EXPECT_FLOAT_EQ(s.PRCP[m], 0.0f) << m;
  for (int m = 1; m <= 12; ++m) EXPECT_FLOAT_EQ(s.SDRF()[m], 0.0f) << m;
  EXPECT_FLOAT_EQ(s.SKRF()[1], valueOf(9, 1));
}

TEST_F(MonthlyStatisticsTest, ReadsSixteenLinesAndNoMore) {
  std::vector<std::string> lines = statisticsFile(10);
  lines.push_back("LINE 17 IS NO NUMBER");
  StationParameters s;
  InputFile& file = open(lines);
  readMonthlyStatistics(file, s);
  EXPECT_FLOAT_EQ(s.statisticsWindSpeed[12], valueOf(16, 12));
  std::string_view next;
  ASSERT_TRUE(file.nextRecord(next));
  EXPECT_EQ(next, "LINE 17 IS NO NUMBER");
}

TEST_F(MonthlyStatisticsTest, ShortFileStops) {
  std::vector<std::string> lines = statisticsFile(10);
  lines.pop_back();  // 15 lines
  StationParameters s;
  EXPECT_TRUE(testing::stops([&] { readMonthlyStatistics(open(lines), s); }, ExitStatus::kBadInput,
                             "STATS\\.DAT, line 16: end of file$"));
}

TEST_F(MonthlyStatisticsTest, UnreadableFieldStops) {
  std::vector<std::string> lines = statisticsFile(10);
  lines[10] = "      0.45      ABCD";  // PW/W, line 11
  StationParameters s;
  EXPECT_TRUE(testing::stops([&] { readMonthlyStatistics(open(lines), s); }, ExitStatus::kBadInput,
                             "STATS\\.DAT, line 11: cannot read"));
}

}  // namespace
}  // namespace kova
