#include "tools/stats/series/observed_series.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "textio/stop.h"
#include "tools/stats/analysis/monthly_summary.h"

namespace kova::stats {
namespace {

// The message of the Stop that parsing `lines` throws, or "".
std::string errorOf(const std::vector<std::string>& lines, InputFormat format = InputFormat::kDetect) {
  try {
    parseObservedSeries("obs.txt", lines, format);
  } catch (const Stop& e) {
    return e.what();
  }
  return "";
}

TEST(StatsCsvSeries, ReadsNamedColumnsInAnyOrderAndIgnoresOthers) {
  ObservedSeries s = parseObservedSeries(
      "obs.csv", {"Wind,weather,Temp_Min,date,temp_max,precipitation", "4.7,drizzle,5.0,2012-01-01,12.8,0.0",
                  "4.5, rain , 2.8 ,\"2012-01-02\",10.6,10.9"});
  ASSERT_EQ(s.days.size(), 2u);
  const ObservedDay& d = s.days[1];
  EXPECT_EQ(d.date, (Date{2012, 1, 2}));
  EXPECT_FLOAT_EQ(*d.precipitation, 10.9f);
  EXPECT_FLOAT_EQ(*d.tmax, 10.6f);
  EXPECT_FLOAT_EQ(*d.tmin, 2.8f);
  EXPECT_FLOAT_EQ(*d.windSpeed, 4.5f);
  EXPECT_FALSE(d.radiation);
  EXPECT_FALSE(s.hasRadiation || s.hasHumidity || s.hasDewPoint || s.hasWindDirection);
}

TEST(StatsCsvSeries, MissingValuesAndUndatedRowsAreSkippedAndCounted) {
  ObservedSeries s = parseObservedSeries("obs.csv", {
                                                        "date,precipitation,temp_max,temp_min,wind",
                                                        "2012-01-01,,12.8,5.0,4.7",
                                                        "2012-01-02,999,NA,2.8,-999",
                                                        "monthly total,30.2,,,",
                                                        "",
                                                        "2012-02-30,1,1,1,1",
                                                        "2012-01-03,0.8,3.0,7.2,2.3",
                                                        "2012-01-04,1.5,9.0,4.0,9999.0",
                                                    });
  ASSERT_EQ(s.days.size(), 4u);
  EXPECT_EQ(s.skipped.rowsWithoutDate, 2);  // the total row and 30 February; blank lines are not rows
  EXPECT_EQ(s.skipped.precipitation, 2);
  EXPECT_EQ(s.skipped.temperature, 1);
  EXPECT_EQ(s.skipped.windSpeed, 2);
  EXPECT_FALSE(s.days[0].precipitation);
  EXPECT_FALSE(s.days[1].precipitation);
  EXPECT_FALSE(s.days[1].tmax);
  EXPECT_FLOAT_EQ(*s.days[1].tmin, 2.8f);
  // A minimum above the maximum makes both unusable.
  EXPECT_FALSE(s.days[2].tmax);
  EXPECT_FALSE(s.days[2].tmin);
  EXPECT_EQ(s.skipped.inconsistentTemperature, 1);
  EXPECT_FLOAT_EQ(*s.days[3].precipitation, 1.5f);
  EXPECT_FALSE(s.days[3].windSpeed);
}

TEST(StatsCsvSeries, OptionalColumnsRadiationHumidityDewPointDirection) {
  ObservedSeries s = parseObservedSeries("obs.csv", {"date,prcp,tmax,tmin,wind,radiation,humidity,dew_point,wind_dir",
                                                     "2012-07-01,0,25,12,3,22.5,65,10.5,270",
                                                     "2012-07-02,0,24,11,3,21.0,80,9.0,400"});
  EXPECT_TRUE(s.hasRadiation && s.hasHumidity && s.hasDewPoint && s.hasWindDirection);
  // Humidity above 1 anywhere: the column is in percent.
  EXPECT_FLOAT_EQ(*s.days[0].humidity, 0.65f);
  EXPECT_FLOAT_EQ(*s.days[1].humidity, 0.80f);
  EXPECT_FLOAT_EQ(*s.days[0].dewPoint, 10.5f);
  EXPECT_FLOAT_EQ(*s.days[0].radiation, 22.5f);
  EXPECT_FLOAT_EQ(*s.days[0].windDirection, 270.0f);
  EXPECT_FALSE(s.days[1].windDirection);  // 400 degrees is no direction
}

TEST(StatsCsvSeries, BadInputNamesFileAndLine) {
  struct Case {
    std::vector<std::string> lines;
    std::string expected;
  };
  const Case cases[] = {
      {{"date,precipitation,temp_max,wind", "2012-01-01,0,1,2"}, "obs.txt, line 1: header row has no column 'temp_min'"},
      {{"", "date,temp_max,temp_min,wind"}, "obs.txt, line 2: header row has no column 'precipitation'"},
      {{"date,precipitation,temp_max,temp_min", "2012-01-01,\"0,1,2"}, "obs.txt, line 2: a quoted field is not closed"},
      {{"date,precipitation,temp_max,temp_min,wind", "2012-01-01,0,1,0,2", "2012-01-02,0,abc,0,2"},
       "obs.txt, line 3: column 'temp_max' holds 'abc', which is no number"},
      {{"date,precipitation,temp_max,temp_min,wind", "2012-01-02,0,1,0,2", "2012-01-01,0,1,0,2"},
       "obs.txt, line 3: date 2012-01-01 does not follow 2012-01-02"},
      {{"date,precipitation,temp_max,temp_min,wind", "2012-01-01,0,1,0,2", "2012-01-01,0,1,0,2"},
       "obs.txt, line 3: date 2012-01-01 does not follow 2012-01-01"},
      {{"date,precipitation,temp_max,temp_min,wind", "2012-01-01,0,1"}, "obs.txt, line 2: 3 fields, the header row needs 5"},
      {{"date,precipitation,temp_max,temp_min,wind", "x,0,1,0,2"}, "obs.txt, line 2: no dated row in the file"},
      {{"date,precipitation,temp_max,temp_min,wind,precip"}, "obs.txt, line 1: two columns for 'precip"},
      // What is accepted: the names of each column and the units, ISO dates.
      {{"date,rain,temp_max,temp_min"},
       "line 1: header row has no column 'precipitation'; accepted names: date, precipitation/prcp/precip, "
       "temp_max/tmax, temp_min/tmin, wind/wind_speed/awnd"},
      {{"date,rain,temp_max,temp_min"}, "(precipitation in mm, temperatures in C, wind in m/s"},
      {{"date,precipitation,temp_max,temp_min", "01/31/2012,0,1,0", "02/01/2012,0,1,0"},
       "obs.txt, line 2: no dated row in the file: the date column holds '01/31/2012'; dates are ISO 8601, "
       "YYYY-MM-DD"},
  };
  for (const Case& c : cases) {
    std::string message = errorOf(c.lines);
    EXPECT_NE(message.find(c.expected), std::string::npos) << "got: " << message << "\nwanted: " << c.expected;
  }
}

// Fixed columns (2X,3I4,6F6.x): radiation, maximum, minimum, precipitation,
// humidity or dew point, wind.
TEST(StatsDailyFixedSeries, ReadsPlainAndTrailerRecords) {
  ObservedSeries s = parseObservedSeries(
      "obs.dly",
      {
          "  2012   1  14  5.85  8.35 -0.69  0.00  0.68  3.69",
          "  2012   1  15   5.4  15.2   3.4   2.5  0.71   3.6                             "
          "             SEATTLE  LAT=  47.44  LONG=-122.31  ELEV=  113.0 m  Y-M-D   2026   12   22",
          "  2012   1  16" "      " " 13.15" "  7.60" "999.00" " -3.50" "  2.47",
      });
  ASSERT_EQ(s.days.size(), 3u);
  const ObservedDay& trailer = s.days[1];
  EXPECT_EQ(trailer.date, (Date{2012, 1, 15}));
  EXPECT_FLOAT_EQ(*trailer.radiation, 5.4f);
  EXPECT_FLOAT_EQ(*trailer.tmax, 15.2f);
  EXPECT_FLOAT_EQ(*trailer.tmin, 3.4f);
  EXPECT_FLOAT_EQ(*trailer.precipitation, 2.5f);
  EXPECT_FLOAT_EQ(*trailer.humidity, 0.71f);
  EXPECT_FLOAT_EQ(*trailer.windSpeed, 3.6f);
  EXPECT_FLOAT_EQ(*s.days[0].tmin, -0.69f);
  EXPECT_FLOAT_EQ(*s.days[0].precipitation, 0.0f);  // a written 0.00 is a dry day
  // Blank radiation and a precipitation code of 999 are missing; a humidity
  // field below 0 is a dew point.
  const ObservedDay& coded = s.days[2];
  EXPECT_FALSE(coded.radiation);
  EXPECT_FALSE(coded.precipitation);
  EXPECT_FALSE(coded.humidity);
  EXPECT_FLOAT_EQ(*coded.dewPoint, -3.5f);
  EXPECT_EQ(s.skipped.radiation, 1);
  EXPECT_EQ(s.skipped.precipitation, 1);
}

TEST(StatsDailyFixedSeries, MeasuredFileCodesMarkMissingValues) {
  // Temperature above 98, zero wind and zero humidity are the measured
  // file's missing codes; a header line is no date.
  ObservedSeries s = parseObservedSeries("obs.dly", {"STATION X DAILY WEATHER",
                                                     "  1990   3   5 12.35 99.00 -1.00 -1.00  0.00  0.00",
                                                     "  1990   3   6  0.00 10.00 -1.00  1.00 12.00  1.00"});
  ASSERT_EQ(s.days.size(), 2u);
  EXPECT_EQ(s.skipped.rowsWithoutDate, 1);
  EXPECT_FALSE(s.days[0].tmax);
  EXPECT_FLOAT_EQ(*s.days[0].tmin, -1.0f);
  EXPECT_FALSE(s.days[0].precipitation);  // below 0: wet, amount unknown
  EXPECT_FALSE(s.days[0].humidity || s.days[0].dewPoint);
  EXPECT_FALSE(s.days[0].windSpeed);
  EXPECT_FALSE(s.days[1].radiation);
  EXPECT_FLOAT_EQ(*s.days[1].dewPoint, 12.0f);
}

TEST(StatsDailyFixedSeries, UnreadableFieldNamesFileLineAndColumns) {
  std::string message = errorOf({"  2012   1   1  0.00 12.80  5.00  0.00  0.00  4.70",
                                 "  2012   1   2  0.00 10.60  2.8x 10.90  0.00  4.50"});
  EXPECT_NE(message.find("obs.txt, line 2: columns 27-32 hold '  2.8x'"), std::string::npos) << message;
}

// kova writes a year past 9999 as asterisks; the reader follows the dates
// on from the record before. Before, such records were skipped as undated.
TEST(StatsDailyFixedSeries, AsteriskYearsFollowOnFromTheRecordBefore) {
  ObservedSeries s = parseObservedSeries(
      "k.dly", {"  9999  12  30 12.35 -3.50-11.25  0.00  0.80  4.00", "  9999  12  31 12.35 -3.50-11.25  0.00  0.80  4.00",
                "  ****   1   1 12.35 -3.50-11.25  1.00  0.80  4.00", "  ****   1   2 12.35 -3.50-11.25  0.00  0.80  4.00"});
  ASSERT_EQ(s.days.size(), 4u);
  EXPECT_EQ(s.days[2].date, (Date{10000, 1, 1}));
  EXPECT_EQ(s.days[3].date, (Date{10000, 1, 2}));
  EXPECT_FLOAT_EQ(*s.days[2].precipitation, 1.0f);
  EXPECT_EQ(s.skipped.rowsWithoutDate, 0);
  // Without a record before it there is nothing to follow.
  ObservedSeries alone = parseObservedSeries(
      "k.dly", {"  ****   1   1 12.35 -3.50-11.25  1.00  0.80  4.00", "  2000   1   2 12.35 -3.50-11.25  0.00  0.80  4.00"});
  EXPECT_EQ(alone.days.size(), 1u);
  EXPECT_EQ(alone.skipped.rowsWithoutDate, 1);
}

std::string writtenFile(const std::string& name, const std::string& bytes) {
  const std::string path = (std::filesystem::temp_directory_path() / name).string();
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

std::string readError(const std::string& path) {
  try {
    readObservedSeries(path);
  } catch (const Stop& e) {
    return e.what();
  }
  return "";
}

// A .DLY whose last record was cut (a run stopped while writing) is an error
// naming the line, not a day with missing values.
TEST(StatsObservedSeriesFile, ACutLastRecordIsAnError) {
  const std::string whole = "  2001   1   1 12.35 -3.50-11.25  0.00  0.80  4.00\r\n";
  const std::string cut = writtenFile("kova-stats-cut.dly", whole + whole.substr(0, 27));
  const std::string message = readError(cut);
  EXPECT_NE(message.find("kova-stats-cut.dly, line 2: the last record is cut short: 27 of 50 columns"),
            std::string::npos)
      << message;
  // Whole records, the last without its line end, still read.
  const std::string unended = writtenFile("kova-stats-unended.dly", whole + "  2001   1   2 12.35 -3.50-11.25  0.00  0.80  4.00");
  EXPECT_EQ(readObservedSeries(unended).days.size(), 2u);
  std::filesystem::remove(cut);
  std::filesystem::remove(unended);
}

// A quote never closed, followed by line after line, stops at the record
// bound, naming the line it opened on; it never holds the whole file.
TEST(StatsObservedSeriesFile, AnUnclosedQuoteStopsAtTheRecordBound) {
  std::string bytes = "date,precipitation,temp_max,temp_min\n2001-01-01,0,1,0\n2001-01-02,\"0";
  bytes += std::string(3u << 20, '\n');
  bytes += "2001-01-03,0,1,0\n";
  const std::string path = writtenFile("kova-stats-quote.csv", bytes);
  const std::string message = readError(path);
  EXPECT_NE(message.find("kova-stats-quote.csv, line 3: a record longer than 1048576 characters"), std::string::npos)
      << message;
  std::filesystem::remove(path);
}

TEST(StatsObservedSeriesFile, MissingFileIsAnErrorAndIsNotCreated) {
  const std::string path = (std::filesystem::temp_directory_path() / "kova-stats-no-such-file.csv").string();
  std::filesystem::remove(path);
  try {
    readObservedSeries(path);
    ADD_FAILURE() << "no error";
  } catch (const Stop& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos);
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

// The Seattle observations as CSV (the example's copy) and in the measured
// layout (a fixture made independently with awk) give the same statistics.
TEST(StatsObservedSeriesFile, SeattleCsvAndFixedColumnsAgree) {
  const std::string fixed = KOVA_FIXTURES_DIR "/seattle/SEATTLE.DLY";
  if (!std::filesystem::exists(fixed)) GTEST_SKIP() << fixed << " not present";
  ObservedSeries csv = readObservedSeries(KOVA_EXAMPLES_DIR "/seattle/observed/seattle-weather.csv");
  ObservedSeries dly = readObservedSeries(fixed);
  ASSERT_EQ(csv.days.size(), 1461u);
  ASSERT_EQ(dly.days.size(), 1461u);
  MonthlySummary a = summarizeMonthly(csv), b = summarizeMonthly(dly);
  for (int m = 1; m <= 12; ++m) {
    for (auto field : {&MonthlySummary::TMX, &MonthlySummary::TMN, &MonthlySummary::SDMX, &MonthlySummary::PRCP,
                       &MonthlySummary::SKRF, &MonthlySummary::PWD, &MonthlySummary::PWW, &MonthlySummary::WSPD}) {
      ASSERT_TRUE((a.*field)[m]) << m;
      EXPECT_FLOAT_EQ(*(a.*field)[m], *(b.*field)[m]) << "month " << m;
    }
  }
}

}  // namespace
}  // namespace kova::stats
