/*
 * Checks the export of daily output to DSSAT weather files. The main test runs a station, exports
 * it through the tool, parses the result with the independent reader defined here and compares
 * each day with the DLY file, once for each date width. The smaller tests write a DLY line or two
 * by hand and call the formatter directly, to reach missing values, dates that cannot be told
 * apart and years past 9999. The last one checks the exit status of mistaken options.
 */
#include "tools/stats/series/dssat_writer.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <sstream>

#include "stats/seattle_run.h"
#include "stats/tool_run.h"
#include "support/run_directory.h"
#include "textio/stop.h"
#include "tools/stats/analysis/export_columns.h"

namespace kova::stats {
namespace {

using kova::testing::RunDirectory;

// A reader of DSSAT weather files written from the DSSAT documentation, not
// from the writer: a *WEATHER line, comment lines (!), blank lines, and
// header lines (@) whose names each end where their values end, so a value
// is the text between the end of the name before it and the end of its
// own. Each @ header starts a table of the lines under it.
struct DssatTable {
  // Column names in file order. The reader walks them beside its list of column ends, while the
  // rows are looked up by name.
  std::vector<std::string> names;
  std::vector<std::map<std::string, std::string>> rows;
};
struct DssatFile {
  // The whole line that starts with an asterisk, the asterisk included; a later such line would
  // replace it.
  std::string title;
  std::vector<DssatTable> tables;
};

DssatFile readDssat(const std::string& text) {
  DssatFile f;
  std::istringstream in(text);
  std::string line;
  // End offsets of the columns of the latest header, parallel to its names. They outlive the loop
  // pass because the data lines below the header are cut with them.
  std::vector<size_t> ends;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '!') continue;
    if (line[0] == '*') {
      f.title = line;
      continue;
    }
    if (line[0] == '@') {
      DssatTable t;
      ends.clear();
      // Starts at 1 to step over the @ sign. In a header beginning with @ and two blanks before
      // DATE, the name ends at offset 7, so characters 0 to 6 of a data line are its value, which
      // is the room 2001365 takes.
      for (size_t k = 1; k < line.size();) {
        const size_t start = line.find_first_not_of(' ', k);
        if (start == std::string::npos) break;
        size_t end = line.find(' ', start);
        if (end == std::string::npos) end = line.size();
        t.names.push_back(line.substr(start, end - start));
        ends.push_back(end);
        k = end;
      }
      f.tables.push_back(t);
      continue;
    }
    EXPECT_FALSE(f.tables.empty()) << "a data line before any header: " << line;
    // EXPECT only records the failure and goes on, so the line has to be skipped here: back() on
    // an empty vector is undefined.
    if (f.tables.empty()) continue;
    DssatTable& t = f.tables.back();
    std::map<std::string, std::string> row;
    size_t from = 0;
    for (size_t k = 0; k < t.names.size(); ++k) {
      EXPECT_LE(ends[k], line.size()) << "line too short for " << t.names[k] << ": " << line;
      std::string v = line.substr(from, ends[k] - from);
      EXPECT_NE(v.back(), ' ') << t.names[k] << " is not right-aligned under its name: '" << line << "'";
      // Right alignment leaves the padding in front, so removing leading blanks gives the bare
      // value.
      v.erase(0, v.find_first_not_of(' '));
      row[t.names[k]] = v;
      from = ends[k];
    }
    // After the loop, from is the end of the last column; a longer line carries text that no
    // column name covers.
    EXPECT_EQ(line.size(), from) << "text to the right of the last column: " << line;
    t.rows.push_back(row);
  }
  return f;
}

// Throws when the text does not begin with a number, which ends the test as a failure.
double number(const std::string& text) { return std::stod(text); }

// The parameter is the number of digits in a date, 7 for YYYYDDD and 5 for YYDDD.
class DssatExport : public ::testing::TestWithParam<int> {};

TEST_P(DssatExport, TheFileReadBackHoldsTheDlyDaysInDssatUnits) {
  const int digits = GetParam();
  RunDirectory dir("export-dssat-" + std::to_string(digits));
  runSeattleStation(dir, "FARM", 2, 1, 1);
  const std::string dly = (dir.path() / "FARM.DLY").string();
  const std::string wth = (dir.path() / "FARM1202.WTH").string();
  ToolRun r = runTool({"export", dly, "--dssat", wth, "--dssat-dates", std::to_string(digits), "--et0", "fao56"});
  ASSERT_EQ(r.status, 0) << r.err;
  const DssatFile f = readDssat(dir.read("FARM1202.WTH"));
  EXPECT_EQ(f.title, "*WEATHER DATA : FARM");
  ASSERT_EQ(f.tables.size(), 2u);
  ASSERT_EQ(f.tables[0].rows.size(), 1u);
  const std::vector<std::string> stationNames = {"INSI", "LAT", "LONG", "ELEV", "TAV", "AMP", "REFHT", "WNDHT"};
  EXPECT_EQ(f.tables[0].names, stationNames);
  const auto& station = f.tables[0].rows[0];
  EXPECT_EQ(station.at("INSI"), "FARM");
  EXPECT_EQ(station.at("WNDHT"), "2.0");
  EXPECT_EQ(station.at("REFHT"), "-99");

  const DailyOutput d = readDailyOutput(dly);
  // Three decimals are expected, so the tolerance is half a unit of the third.
  EXPECT_NEAR(number(station.at("LAT")), *d.trailer->latitude, 0.0005);
  EXPECT_NEAR(number(station.at("LONG")), *d.trailer->longitude, 0.0005);
  // TAV and AMP from the daily lines read back: the mean of the monthly
  // means of (TMAX + TMIN) / 2, and the warmest less the coldest.
  std::array<double, 12> sum{}, count{};
  const DssatTable& days = f.tables[1];
  const std::vector<std::string> dayNames = {"DATE", "SRAD", "TMAX", "TMIN", "RAIN", "WIND", "RHUM", "ETO"};
  EXPECT_EQ(days.names, dayNames);
  // The row counts must agree before the loop pairs row k with day k of the DLY file.
  ASSERT_EQ(days.rows.size(), d.dates.size());
  const ExportStation exported = scanExportStation(dly);
  // Evapotranspiration is computed here from the same DLY records with the default options, in
  // file order, so that et0[k] belongs to row k. The ETO check therefore tests what the export
  // writes, not the formula itself.
  std::vector<double> et0;
  {
    DailyRecordReader records(dly);
    for (DailyRecord r; records.next(r);) et0.push_back(*recordEt0(exported, Et0Options{}, r));
  }
  for (size_t k = 0; k < d.dates.size(); ++k) {
    const auto& row = days.rows[k];
    const std::string& date = row.at("DATE");
    ASSERT_EQ(date.size(), static_cast<size_t>(digits)) << date;
    // The last three digits are the day of the year and the rest is the year: 2012032 splits into
    // 2012 and 32, and 12032 into 12 and 32.
    const int year = std::stoi(date.substr(0, date.size() - 3)), day = std::stoi(date.substr(date.size() - 3));
    // Day of the year from the lengths of the months before: 1 March 2012 is 1 + 31 + 29 = 61.
    int expectedDay = d.dates[k].day;
    for (int m = 1; m < d.dates[k].month; ++m) expectedDay += daysInMonth(d.dates[k].year, m);
    EXPECT_EQ(year, digits == 7 ? d.dates[k].year : d.dates[k].year % 100);
    EXPECT_EQ(day, expectedDay);
    // The factors turn DLY units into DSSAT units. Wind goes from metres per second to kilometres
    // per day, so 2.0 becomes 172.8, and humidity from a fraction to percent, so 0.50 becomes 50.
    const struct {
      const char* name;
      DailyColumn column;
      double factor;
    } checks[] = {{"SRAD", DailyColumn::kRadiation, 1.0}, {"TMAX", DailyColumn::kTmax, 1.0},
                  {"TMIN", DailyColumn::kTmin, 1.0},      {"RAIN", DailyColumn::kPrecipitation, 1.0},
                  {"WIND", DailyColumn::kWindSpeed, 86.4}, {"RHUM", DailyColumn::kHumidity, 100.0}};
    // Values carry one decimal, so rounding may move them by 0.05; the 1e-9 allows for binary
    // arithmetic at exactly that limit.
    for (const auto& c : checks)
      ASSERT_NEAR(number(row.at(c.name)), static_cast<double>(*d.column(c.column)[k]) * c.factor, 0.05 + 1e-9) << c.name << " day " << k;
    ASSERT_NEAR(number(row.at("ETO")), et0[k], 0.05 + 1e-9);
    const size_t m = static_cast<size_t>(d.dates[k].month - 1);
    sum[m] += (number(row.at("TMAX")) + number(row.at("TMIN"))) / 2.0;
    count[m] += 1.0;
  }
  // The starting bounds lie outside any plausible monthly mean in degrees Celsius, so the first
  // month replaces both.
  double total = 0.0, hi = -100.0, lo = 100.0;
  for (size_t m = 0; m < 12; ++m) {
    // Every calendar month needs at least one day, or this is 0/0 and the result is not a number.
    // Dividing per month first gives each month the same weight, whatever its length.
    total += sum[m] / count[m];
    hi = std::max(hi, sum[m] / count[m]);
    lo = std::min(lo, sum[m] / count[m]);
  }
  // The station line is rounded to one decimal and the daily values used here are rounded too,
  // hence slightly more than 0.05.
  EXPECT_NEAR(number(station.at("TAV")), total / 12.0, 0.06);
  EXPECT_NEAR(number(station.at("AMP")), hi - lo, 0.06);
}

// Runs the whole comparison once with seven-digit and once with five-digit dates.
INSTANTIATE_TEST_SUITE_P(DateWidths, DssatExport, ::testing::Values(7, 5));

TEST(DssatExportFields, MissingValuesAreMinus99AndTheCodeComesFromTheName) {
  RunDirectory dir("dssat-missing");
  // The six asterisks fill the radiation field, the first after the date, and must come out as
  // -99. 31 December 2001 is day 365, wind 2.00 becomes 172.8 and humidity 0.50 becomes 50.0.
  dir.write("f.dly", {"  2001  12  31******  5.00  1.00  0.00  0.50  2.00"});
  ExportStation s;
  s.name = "sea-tac 2";
  s.positionSource = "test";
  s.path = (dir.path() / "f.dly").string();
  const std::string text = formatDssatWeather(s, {});
  EXPECT_NE(text.find("\n2001365   -99   5.0   1.0   0.0 172.8  50.0\n"), std::string::npos) << text;
  // The code is four characters in capitals with the hyphen left out: sea-tac 2 gives SEAT. A name
  // that is too short is filled with X, as ab below.
  EXPECT_NE(text.find("\n  SEAT "), std::string::npos) << text;
  EXPECT_EQ(dssatInstituteSite("ab"), "ABXX");
}

TEST(DssatExportFields, FiveDigitDatesRefuseASeriesThatWouldRepeatThem) {
  RunDirectory dir("dssat-five");
  // A century apart, both days shorten to 90001, so the file would hold one date twice. With seven
  // digits they stay apart as 1990001 and 2090001.
  dir.write("f.dly", {"  1990   1   1  1.00  5.00  1.00  0.00  0.50  2.00", "  2090   1   1  1.00  5.00  1.00  0.00  0.50  2.00"});
  ExportStation s;
  s.name = "LONG";
  s.path = (dir.path() / "f.dly").string();
  // The station is filled in by hand rather than scanned from the file, so its span has to agree
  // with the two lines written above.
  s.first = Date{1990, 1, 1};
  s.last = Date{2090, 1, 1};
  DssatOptions five;
  five.dates = DssatDates::kYearDay5;
  EXPECT_THROW(formatDssatWeather(s, five), Stop);
  EXPECT_NO_THROW(formatDssatWeather(s, {}));
}

// kova writes the years after 9999 as asterisks and the reader follows them
// on; YYYYDDD has no room for them, and a wider date would shift every
// column DSSAT reads.
TEST(DssatExportFields, SevenDigitDatesRefuseYearsAfter9999) {
  RunDirectory dir("dssat-past-9999");
  dir.write("f.dly", {"  9999  12  31  1.00  5.00  1.00  0.00  0.50  2.00",
                      "  ****   1   1  1.00  5.00  1.00  0.00  0.50  2.00"});
  ExportStation s;
  s.name = "LONG";
  s.path = (dir.path() / "f.dly").string();
  s.first = Date{9999, 12, 31};
  // The second line has no readable year; following on from 31 December 9999 it is year 10000,
  // which the error message must name.
  s.last = Date{10000, 1, 1};
  try {
    formatDssatWeather(s, {});
    ADD_FAILURE() << "no error for year 10000 in a 7-digit date";
  } catch (const Stop& e) {
    EXPECT_NE(std::string(e.what()).find("f.dly: year 10000 does not fit"), std::string::npos) << e.what();
  }
  DssatOptions five;
  five.dates = DssatDates::kYearDay5;
  // The same two days fit in five digits, because the years shorten to 99 and 00 and the span is
  // too short to repeat a date.
  const std::string text = formatDssatWeather(s, five);
  EXPECT_NE(text.find("\n99365 "), std::string::npos) << text;
  EXPECT_NE(text.find("\n00001 "), std::string::npos) << text;
}

TEST(DssatExportFields, OptionMistakesAreUsageErrors) {
  // Status 2 is the usage error. The mistakes are a width other than 5 or 7, a site code that is
  // too long, two inputs for one output file and an unknown method.
  EXPECT_EQ(runTool({"export", "f.DLY", "--dssat", "o.WTH", "--dssat-dates", "6"}).status, 2);
  EXPECT_EQ(runTool({"export", "f.DLY", "--dssat", "o.WTH", "--insi", "TOOLONG"}).status, 2);
  EXPECT_EQ(runTool({"export", "a.DLY", "b.DLY", "--dssat", "o.WTH"}).status, 2);
  EXPECT_EQ(runTool({"export", "a.DLY", "--dssat", "o.WTH", "--et0", "penman"}).status, 2);
}

}  // namespace
}  // namespace kova::stats
