/*
 * Writes one daily weather record at a time to a file in a run directory and compares it column by
 * column, with and without the station trailer. The fixture holds one set of weather values, and a
 * test changes those it needs before calling write(), which opens, writes and closes the file and
 * then reads it back.
 */
#include "reports/daily_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inputs/run_record.h"
#include "support/run_directory.h"
#include "textio/text_file.h"

namespace kova {
namespace {

using testing::RunDirectory;

class DailyRecordTest : public ::testing::Test {
 protected:
  // Names the directory after the running test, so tests of this fixture do not share a RUN.DLY.
  DailyRecordTest() : dir_(::testing::UnitTest::GetInstance()->current_test_info()->name()) {
    station_.latitude = 45.0f;
    station_.longitude = -93.0f;
    station_.elevation = 250.0f;
    weather_.radiation = 12.345f;
    weather_.tmax = -3.5f;
    weather_.tmin = -11.25f;
    weather_.recordedPrecipitation = 0.0f;
    weather_.relativeHumidity = 0.8f;
    weather_.windSpeed = 4.0f;
  }
  std::vector<std::string> write(const SimulationClock& clock, bool withTrailer) {
    OutputFile daily;
    daily.open((dir_.path() / "RUN.DLY").string());
    writeDailyRecord(daily, clock, weather_, DailyTrailer{&runName_, &station_, &runClock_}, withTrailer);
    daily.close();
    return dir_.lines("RUN.DLY");
  }
  static SimulationClock day(int year, int month, int dayOfMonth) {
    SimulationClock c;
    c.year = year;
    c.month = month;
    c.dayOfMonth = dayOfMonth;
    return c;
  }
  RunDirectory dir_;
  StationParameters station_;
  DailyWeather weather_;
  std::string runName_ = rightAdjusted("ABC                 ");
  RunClock runClock_{2024, 6, 7, 13, 14, 15};
};

TEST_F(DailyRecordTest, PlainRecordColumns) {
  std::vector<std::string> lines = write(day(1990, 3, 5), false);
  ASSERT_EQ(lines.size(), 1u);
  const std::string& r = lines[0];
  ASSERT_EQ(r.size(), 50u);
  // 12.345f is 12.34500026702880859375, above the tie, so F6.2 rounds up.
  EXPECT_EQ(r, "  1990   3   5 12.35 -3.50-11.25  0.00  0.80  4.00");
  EXPECT_EQ(dir_.read("RUN.DLY").substr(50), "\r\n") << "nothing but the record";
}

TEST_F(DailyRecordTest, TooWideValuesBecomeAsterisksInTheirColumns) {
  weather_.radiation = 1000.0f;
  weather_.tmin = -100.0f;
  weather_.recordedPrecipitation = 999.99f;
  std::vector<std::string> lines = write(day(1990, 12, 31), false);
  ASSERT_EQ(lines.size(), 1u);
  // 1000.00 and -100.00 need seven characters and turn into asterisks, while 999.99 just fits in
  // six. The columns after them do not move.
  EXPECT_EQ(lines[0], "  1990  12  31****** -3.50******999.99  0.80  4.00");
}

TEST_F(DailyRecordTest, TrailerRecordColumns) {
  // With a trailer the values have one decimal, except humidity. -11.25 would be an exact tie
  // there; -11.26 rounds plainly to -11.3.
  weather_.tmin = -11.26f;
  weather_.recordedPrecipitation = 4.44f;
  weather_.windSpeed = 4.04f;
  std::vector<std::string> lines = write(day(1990, 1, 15), true);
  ASSERT_EQ(lines.size(), 1u);
  const std::string& r = lines[0];
  ASSERT_EQ(r.size(), 166u);
  EXPECT_EQ(r.substr(0, 50), "  1990   1  15  12.3  -3.5 -11.3   4.4  0.80   4.0");
  EXPECT_EQ(r.substr(50, 29), std::string(29, ' '));
  EXPECT_EQ(r.substr(79, 20), std::string(17, ' ') + "ABC");
  // The closing date is that of the run clock, not the day of the weather.
  EXPECT_EQ(r.substr(99), "  LAT=  45.00  LONG= -93.00  ELEV=  250.0 m  Y-M-D   2024    6    7");
}

}  // namespace
}  // namespace kova
