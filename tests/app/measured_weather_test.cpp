#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/run_directory.h"
#include "support/station_files.h"

namespace kova::testing {
namespace {

struct Day {
  int year, month, day;
  float radiation = 0.0f, tmax = 0.0f, tmin = 0.0f, precipitation = 0.0f, humidity = 0.0f, wind = 0.0f;
};

// A measured daily weather record, (2X,3I4,7F6.2).
std::string record(const Day& d) {
  char buf[80];
  std::snprintf(buf, sizeof buf, "  %4d%4d%4d%6.2f%6.2f%6.2f%6.2f%6.2f%6.2f%6.2f", d.year, d.month, d.day,
                static_cast<double>(d.radiation), static_cast<double>(d.tmax), static_cast<double>(d.tmin),
                static_cast<double>(d.precipitation), static_cast<double>(d.humidity), static_cast<double>(d.wind),
                0.0);
  return buf;
}

// Consecutive January days from `first`, tmax = 10 + day so each record is recognisable.
std::vector<std::string> januaryDays(int first, int last, int year = 1990) {
  std::vector<std::string> lines;
  for (int d = first; d <= last; ++d)
    lines.push_back(record({year, 1, d, 5.0f, 10.0f + static_cast<float>(d), -5.0f, 0.0f, 0.6f, 3.0f}));
  return lines;
}

struct Fields {
  float radiation, tmax, tmin, precipitation, humidity, wind;
};
Fields fieldsOf(const std::string& r) {
  auto f = [&](size_t col) { return std::strtof(r.substr(col, 6).c_str(), nullptr); };
  return {f(14), f(20), f(26), f(32), f(38), f(44)};
}

struct MeasuredRun {
  RunDirectory::Result result;
  std::vector<std::string> out, dly;
};

MeasuredRun runMeasured(const std::string& name, const SiteRun& site, const std::vector<std::string>& measured) {
  RunDirectory dir(name);
  writeStation(dir, site, "MEASURED.DAT");
  dir.write("MEASURED.DAT", measured);
  dir.write("KOVARUN.DAT", {"RUN 1 1 1", "END 0 0 0"});
  MeasuredRun run{dir.run(), dir.lines("RUN.OUT"), dir.lines("RUN.DLY")};
  EXPECT_EQ(run.result.exitStatus, 0) << run.result.standardError;
  return run;
}

bool hasLine(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& l : lines)
    if (l == line) return true;
  return false;
}

const char* kAllGenerated = "         **********RAIN, TEMP, RAD, WIND SPEED, & REL HUM ARE GENERATED**********";

TEST(MeasuredWeather, TemperaturesKeptUntilTheFileEndsThenEverythingIsGenerated) {
  MeasuredRun r = runMeasured("code2", {1, 1990, 1, 1, 2}, januaryDays(1, 10));
  EXPECT_TRUE(hasLine(r.out, "         **********RAIN, TEMP, ARE INPUT**********"));
  ASSERT_EQ(r.dly.size(), 365u);
  for (int d = 1; d <= 10; ++d) {
    Fields f = fieldsOf(r.dly[static_cast<size_t>(d - 1)]);
    EXPECT_FLOAT_EQ(f.tmax, 10.0f + static_cast<float>(d)) << "day " << d;
    EXPECT_FLOAT_EQ(f.tmin, -5.0f) << "day " << d;
    EXPECT_FLOAT_EQ(f.precipitation, 0.0f) << "day " << d;  // rain always comes from the file
  }
  // The message names the first day without a record; from it on all is drawn.
  for (size_t i = 1; i < r.out.size(); ++i)
    if (r.out[i] == "         1990   1  11 RAIN, TEMP, RAD, WIND SPEED, & REL HUM ARE GENERATED") {
      EXPECT_EQ(r.out[i - 1], "");
      Fields eleventh = fieldsOf(r.dly[10]);
      EXPECT_NE(eleventh.tmin, -5.0f);
      return;
    }
  ADD_FAILURE() << "no switch message";
}

TEST(MeasuredWeather, InputVariablesCodesChooseWhatIsKept) {
  struct Case {
    int code;
    const char* inputsLine;
    bool temperatures, radiation, humidity, wind;
  };
  const Case cases[] = {
      {1, "         **********RAIN IS INPUT**********", false, false, false, false},
      {23, "         **********RAIN,  RAD, TEMP, ARE INPUT**********", true, true, false, false},
      {2345, "         **********RAIN, RHUM, WSPD,  RAD, TEMP, ARE INPUT**********", true, true, true, true},
      {5, "         **********RAIN, RHUM, ARE INPUT**********", false, false, true, false},
  };
  // Values a draw cannot give exactly.
  const Day measured{1990, 1, 1, 7.77f, 33.33f, 22.22f, 4.44f, 0.55f, 8.88f};
  for (const Case& c : cases) {
    std::vector<std::string> file;
    for (int d = 1; d <= 5; ++d) {
      Day day = measured;
      day.day = d;
      file.push_back(record(day));
    }
    MeasuredRun r = runMeasured("code" + std::to_string(c.code), {1, 1990, 1, 1, c.code}, file);
    EXPECT_TRUE(hasLine(r.out, c.inputsLine)) << c.code;
    ASSERT_GE(r.dly.size(), 5u);
    for (size_t d = 0; d < 5; ++d) {
      Fields f = fieldsOf(r.dly[d]);
      EXPECT_FLOAT_EQ(f.precipitation, 4.44f) << c.code;
      EXPECT_EQ(f.tmax == 33.33f && f.tmin == 22.22f, c.temperatures) << c.code;
      EXPECT_EQ(f.radiation == 7.77f, c.radiation) << c.code;
      EXPECT_EQ(f.humidity == 0.55f, c.humidity) << c.code;
      EXPECT_EQ(f.wind == 8.88f, c.wind) << c.code;
    }
  }
}

TEST(MeasuredWeather, FilePositionAgainstTheStartDate) {
  struct Case {
    const char* name;
    int startDay;
    int firstRecordDay;
    float firstTmax;  // tmax of the record that serves the first simulated day
  };
  const Case cases[] = {
      {"before", 3, 1, 13.0f},  // the walk skips the records of 1 and 2 January
      {"on", 1, 1, 11.0f},      // rewound: the first record serves the first day
      {"after", 1, 5, 15.0f},   // used from its first record, each a day early
  };
  for (const Case& c : cases) {
    MeasuredRun r = runMeasured(c.name, {1, 1990, 1, c.startDay, 2}, januaryDays(c.firstRecordDay, 31));
    ASSERT_FALSE(r.dly.empty()) << c.name;
    EXPECT_EQ(r.dly[0].substr(0, 14), "  1990   1" + std::string(c.startDay < 10 ? "   " : "  ") +
                                          std::to_string(c.startDay))
        << c.name;
    EXPECT_FLOAT_EQ(fieldsOf(r.dly[0]).tmax, c.firstTmax) << c.name;
  }
}

TEST(MeasuredWeather, FileBeginningInMarchServesFirstJanuary) {
  std::vector<std::string> file;
  for (int d = 1; d <= 5; ++d) file.push_back(record({1990, 3, d, 5.0f, 20.0f + static_cast<float>(d), 1.0f}));
  MeasuredRun r = runMeasured("march", {1, 1990, 1, 1, 2}, file);
  EXPECT_FLOAT_EQ(fieldsOf(r.dly[0]).tmax, 21.0f);
}

TEST(MeasuredWeather, FirstRecordWithAMonthAboveTwelveCountsAsJanuaryOfTheNextYear) {
  // 5 "13" 1989 is read as 5 January 1990: the walk to 8 January skips two
  // more records and the fourth record serves the first day.
  std::vector<std::string> file;
  file.push_back(record({1989, 13, 5, 5.0f, 1.0f, -9.0f}));
  for (int k = 2; k <= 10; ++k) file.push_back(record({1990, 1, k, 5.0f, static_cast<float>(k), -9.0f}));
  MeasuredRun r = runMeasured("month13", {1, 1990, 1, 8, 2}, file);
  EXPECT_FLOAT_EQ(fieldsOf(r.dly[0]).tmax, 4.0f);
}

TEST(MeasuredWeather, IgnoredLeapYearsShiftAFileWithTwentyNinthFebruary) {
  // 1992 records for every calendar day: with leap years ignored the walk
  // counts 28 February days, so the 29 February record serves 1 March.
  std::vector<std::string> file;
  const int lengths[] = {31, 29, 31};
  for (int m = 1; m <= 3; ++m)
    for (int d = 1; d <= lengths[m - 1]; ++d)
      file.push_back(record({1992, m, d, 5.0f, static_cast<float>(m * 100 + d) / 10.0f, -30.0f}));
  MeasuredRun r = runMeasured("leap-ignored", {1, 1992, 3, 1, 2, 0, 1}, file);
  EXPECT_FLOAT_EQ(fieldsOf(r.dly[0]).tmax, 22.9f);
  MeasuredRun considered = runMeasured("leap-considered", {1, 1992, 3, 1, 2, 0, 0}, file);
  EXPECT_FLOAT_EQ(fieldsOf(considered.dly[0]).tmax, 30.1f);
}

TEST(MeasuredWeather, StartDateMissingFromTheCalendarGeneratesEverything) {
  std::vector<std::string> file;
  for (int m = 4; m <= 5; ++m)
    for (int d = 1; d <= 30; ++d) file.push_back(record({1990, m, d, 5.0f, 15.0f, 5.0f}));
  MeasuredRun r = runMeasured("april31", {1, 1990, 4, 31, 2}, file);
  EXPECT_EQ(r.result.standardError, "         START DATE EXCEEDS WEATHER FILE--WEATHER GENERATED\n");
  EXPECT_TRUE(hasLine(r.out, kAllGenerated));
  EXPECT_NE(fieldsOf(r.dly[0]).tmax, 15.0f);
}

TEST(MeasuredWeather, MissingValueCodes) {
  std::vector<std::string> file = {
      "  1990   1   1",                                          // all blank: everything drawn, dry
      record({1990, 1, 2, 5.0f, 20.0f, 999.0f, 0.0f, 0.5f}),    // tmin missing but not below tmax: both drawn
      record({1990, 1, 3, 5.0f, 999.0f, 5.0f, 0.0f, 0.5f}),     // tmax missing: tmin kept, tmax above it
      record({1990, 1, 4, 5.0f, 8.0f, 2.0f, 999.0f, 0.5f}),     // rain missing: drawn
  };
  MeasuredRun r = runMeasured("codes", {1, 1990, 1, 1, 2345}, file);
  Fields blank = fieldsOf(r.dly[0]);
  EXPECT_FLOAT_EQ(blank.precipitation, 0.0f);
  EXPECT_FALSE(blank.tmax == 0.0f && blank.tmin == 0.0f);
  EXPECT_GT(blank.radiation, 0.0f);
  EXPECT_GT(blank.humidity, 0.0f);
  EXPECT_GT(blank.wind, 0.0f);
  Fields both = fieldsOf(r.dly[1]);
  EXPECT_NE(both.tmax, 20.0f);
  EXPECT_LT(both.tmin, both.tmax);
  Fields kept = fieldsOf(r.dly[2]);
  EXPECT_FLOAT_EQ(kept.tmin, 5.0f);
  EXPECT_GE(kept.tmax, 6.0f);  // at least 20 % above the kept minimum
  Fields rain = fieldsOf(r.dly[3]);
  EXPECT_LT(rain.precipitation, 900.0f);
}

TEST(MeasuredWeather, NegativePrecipitationIsAWetDayWithADrawnAmount) {
  std::vector<std::string> file;
  for (int d = 1; d <= 20; ++d) file.push_back(record({1990, 7, d, 20.0f, 25.0f, 15.0f, -1.0f, 0.5f, 3.0f}));
  MeasuredRun r = runMeasured("negative-rain", {1, 1990, 7, 1, 2345}, file);
  int wet = 0;
  for (size_t d = 0; d < 20; ++d) {
    float p = fieldsOf(r.dly[d]).precipitation;
    EXPECT_GE(p, 0.0f);
    wet += p >= 0.1f ? 1 : 0;
  }
  // Drawn amounts are rarely below 0.1 mm; a dry/wet draw would give about 5 of 20.
  EXPECT_GE(wet, 17);
}

float saturation(double kelvin) {
  return static_cast<float>(0.1 * std::exp(54.879 - 5.029 * std::log(kelvin) - 6790.5 / kelvin));
}

TEST(MeasuredWeather, DewPointHumidityAndItsStickyFlag) {
  std::vector<std::string> file = {
      record({1990, 7, 1, 20.0f, 30.0f, 20.0f, 0.0f, 12.0f, 3.0f}),  // above 1: a dew point
      record({1990, 7, 2, 20.0f, 30.0f, 20.0f, 0.0f, 0.5f, 3.0f}),   // after a dew point: 0.5 degrees
      record({1990, 7, 3, 20.0f, 30.0f, 20.0f, 0.0f, 999.0f, 3.0f}), // 999 as a dew point: capped at 0.99
  };
  MeasuredRun r = runMeasured("dew-point", {1, 1990, 7, 1, 2345}, file);
  EXPECT_NEAR(fieldsOf(r.dly[0]).humidity, saturation(285.0) / saturation(298.0), 0.006);
  EXPECT_NEAR(fieldsOf(r.dly[1]).humidity, saturation(273.5) / saturation(298.0), 0.006);
  EXPECT_FLOAT_EQ(fieldsOf(r.dly[2]).humidity, 0.99f);
}

TEST(MeasuredWeather, ADailyOutputFileFeedsAnotherRunUnchanged) {
  RunDirectory dir("round-trip");
  writeStation(dir, {2, 1990, 1, 1, 0});
  dir.write("KOVARUN.DAT", {"FIRST 1 1 1", "END 0 0 0"});
  ASSERT_EQ(dir.run().exitStatus, 0);
  std::vector<std::string> first = dir.lines("FIRST.DLY");
  ASSERT_EQ(first.size(), 730u);
  // Same station, every variable measured, from the first run's output.
  dir.write("SITES.LST", {"1 SITE1.DAT", "2 SITE2.DAT"});
  std::vector<std::string> site = dir.lines("SITE1.DAT");
  site[3] = "   21990   1   1   02345   0   0";
  site.push_back("FIRST.DLY");
  dir.write("SITE2.DAT", site);
  dir.write("KOVARUN.DAT", {"SECOND 2 1 1", "END 0 0 0"});
  ASSERT_EQ(dir.run().exitStatus, 0);
  std::vector<std::string> second = dir.lines("SECOND.DLY");
  ASSERT_EQ(second.size(), first.size());
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(second[i].substr(0, 50), first[i].substr(0, 50)) << "day " << i + 1;
  EXPECT_EQ(second[14].size(), 166u);
}

}  // namespace
}  // namespace kova::testing

namespace kova::testing {
namespace {

TEST(MeasuredWeather, ObservedSeattleTemperaturesPassThroughThenGenerationTakesOver) {
  RunDirectory dir("seattle");
  writeStation(dir, {6, 2012, 1, 1, 2}, "SEATTLE.DLY");
  std::vector<std::string> site = dir.lines("SITE1.DAT");
  site[4] = "   47.44 -122.31    1.00  113.00   10.00    0.75    1.30    0.50";
  dir.write("SITE1.DAT", site);
  dir.copyFrom(KOVA_FIXTURES_DIR "/seattle");
  dir.write("KOVARUN.DAT", {"SEA 1 1 1", "END 0 0 0"});
  RunDirectory::Result result = dir.run();
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;
  std::vector<std::string> observed = dir.lines("SEATTLE.DLY");
  std::vector<std::string> daily = dir.lines("SEA.DLY");
  ASSERT_EQ(observed.size(), 1461u);
  ASSERT_EQ(daily.size(), 1461u + 366u + 365u);  // 2016 is a leap year
  int measuredDaysKept = 0;
  for (size_t i = 0; i < observed.size(); ++i) {
    // Same date and the observed temperatures and rain, column for column
    // (the trailer record of 15 January 2012 has one decimal).
    ASSERT_EQ(daily[i].substr(0, 14), observed[i].substr(0, 14));
    Fields o = fieldsOf(observed[i]);
    Fields d = fieldsOf(daily[i]);
    float precipitation = o.precipitation < 0.1f ? 0.0f : o.precipitation;
    if (daily[i].size() == 166) {
      EXPECT_NEAR(d.tmax, o.tmax, 0.051);
      continue;
    }
    EXPECT_EQ(daily[i].substr(20, 12), observed[i].substr(20, 12)) << observed[i];
    EXPECT_FLOAT_EQ(d.precipitation, precipitation) << observed[i];
    ++measuredDaysKept;
  }
  EXPECT_EQ(measuredDaysKept, 1460);
  std::vector<std::string> out = dir.lines("SEA.OUT");
  EXPECT_TRUE(hasLine(out, "         **********RAIN, TEMP, ARE INPUT**********"));
  EXPECT_TRUE(hasLine(out, "         2016   1   1 RAIN, TEMP, RAD, WIND SPEED, & REL HUM ARE GENERATED"));
}

}  // namespace
}  // namespace kova::testing
