/*
 * Checks the export of daily station output to SWAT+ weather files, from both ends. One test runs
 * a station, exports it through the command line and reads the files back with the small reader
 * below, following the names from the station list to each variable's list and data file, then
 * compares every day with the daily output itself. The other hands a single record with a missing
 * value to the formatter and inspects the text it returns.
 */
#include "tools/stats/series/swat_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "stats/seattle_run.h"
#include "stats/tool_run.h"
#include "support/run_directory.h"
#include "tools/stats/analysis/export_columns.h"

namespace kova::stats {
namespace {

using kova::testing::RunDirectory;

// Free-format items of a line, as SWAT+'s list-directed reads take them.
std::vector<std::string> items(const std::string& line) {
  // Splits at any run of blanks, so column alignment is not tested, but a name with a blank in it
  // would count as two items.
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string item; in >> item;) out.push_back(item);
  return out;
}

// A reader of SWAT+ weather inputs written from the SWAT+ input
// documentation: a list file (NAME.cli) is a title, the header "filename"
// and a file name a line; a data file is a title, the header
// "nbyr tstep lat lon elev", that line's values, and a day a line of year,
// Julian day and the values.
std::vector<std::string> readList(const RunDirectory& dir, const std::string& file) {
  // The size check does not end the function; at() then throws on a short file instead of reading
  // past its end.
  const std::vector<std::string> lines = dir.lines(file);
  EXPECT_GE(lines.size(), 2u) << file;
  EXPECT_EQ(items(lines.at(1)), std::vector<std::string>{"filename"}) << file;
  std::vector<std::string> names;
  for (size_t k = 2; k < lines.size(); ++k) names.push_back(items(lines[k]).at(0));
  return names;
}

struct SwatData {
  int nbyr, tstep;
  double lat, lon, elev;
  // Rows keep the width found in the file, so a caller must check it before indexing the values.
  std::vector<std::vector<double>> days;  // year, jday, values
};

SwatData readData(const RunDirectory& dir, const std::string& file) {
  const std::vector<std::string> lines = dir.lines(file);
  SwatData d{};
  EXPECT_EQ(items(lines.at(1)), (std::vector<std::string>{"nbyr", "tstep", "lat", "lon", "elev"})) << file;
  const std::vector<std::string> head = items(lines.at(2));
  d.nbyr = std::stoi(head.at(0));
  d.tstep = std::stoi(head.at(1));
  d.lat = std::stod(head.at(2));
  d.lon = std::stod(head.at(3));
  d.elev = std::stod(head.at(4));
  for (size_t k = 3; k < lines.size(); ++k) {
    std::vector<double> row;
    for (const std::string& item : items(lines[k])) row.push_back(std::stod(item));
    d.days.push_back(row);
  }
  return d;
}

TEST(SwatExport, TheStationListNamesDataFilesThatHoldTheDlyDays) {
  RunDirectory dir("export-swat");
  runSeattleStation(dir, "FARM", 2, 1, 1);
  const std::string dly = (dir.path() / "FARM.DLY").string();
  ToolRun r = runTool({"export", dly, "--swat", (dir.path() / "swat").string(), "--et0", "hargreaves"});
  ASSERT_EQ(r.status, 0) << r.err;
  const RunDirectory& swat = dir;
  const std::string base = "swat/";
  const std::vector<std::string> sta = swat.lines(base + "weather-sta.cli");
  ASSERT_EQ(sta.size(), 3u);
  EXPECT_EQ(items(sta[1]),
            (std::vector<std::string>{"name", "wgn", "pcp", "tmp", "slr", "hmd", "wnd", "pet", "atmo_dep"}));
  const std::vector<std::string> row = items(sta[2]);
  ASSERT_EQ(row.size(), 9u);
  EXPECT_EQ(row[0], "FARM");
  EXPECT_EQ(row[1], "null");
  EXPECT_EQ(row[8], "null");

  const DailyOutput d = readDailyOutput(dly);
  const ExportStation station = scanExportStation(dly);
  // One value a record in file order, so et0[k] belongs to d.dates[k].
  std::vector<double> et0;
  {
    DailyRecordReader records(dly);
    for (DailyRecord r; records.next(r);)
      et0.push_back(*recordEt0(station, Et0Options{Et0Method::kHargreaves, 2.0}, r));
  }
  // An empty values list marks evapotranspiration, which is compared with et0 above because it is
  // computed from the record and not read as a column.
  const struct {
    size_t column;  // in weather-sta.cli
    const char* list;
    std::vector<DailyColumn> values;
  } variables[] = {
      {2, "pcp.cli", {DailyColumn::kPrecipitation}},
      {3, "tmp.cli", {DailyColumn::kTmax, DailyColumn::kTmin}},
      {4, "slr.cli", {DailyColumn::kRadiation}},
      {5, "hmd.cli", {DailyColumn::kHumidity}},
      {6, "wnd.cli", {DailyColumn::kWindSpeed}},
      {7, "pet.cli", {}},
  };
  for (const auto& v : variables) {
    const std::string file = row[v.column];
    EXPECT_EQ(readList(swat, base + v.list), std::vector<std::string>{file});
    const SwatData data = readData(swat, base + file);
    EXPECT_EQ(data.nbyr, 2) << file;
    EXPECT_EQ(data.tstep, 0);
    // The tolerances leave room for rounding to three decimals in the coordinates and to one in
    // the elevation.
    EXPECT_NEAR(data.lat, *d.trailer->latitude, 0.0005);
    EXPECT_NEAR(data.lon, *d.trailer->longitude, 0.0005);
    EXPECT_NEAR(data.elev, *d.trailer->elevation, 0.05);
    ASSERT_EQ(data.days.size(), d.dates.size()) << file;
    for (size_t k = 0; k < d.dates.size(); ++k) {
      const std::vector<double>& day = data.days[k];
      const size_t width = v.values.empty() ? 1 : v.values.size();
      ASSERT_EQ(day.size(), 2 + width) << file << " day " << k;
      EXPECT_EQ(day[0], d.dates[k].year);
      // The day of the year is the day of the month plus the lengths of the months before it: 1
      // March 2001 gives 1 + 31 + 28 = 60, and in a leap year 61.
      int jday = d.dates[k].day;
      for (int m = 1; m < d.dates[k].month; ++m) jday += daysInMonth(d.dates[k].year, m);
      ASSERT_EQ(day[1], jday) << file;
      if (v.values.empty()) {
        ASSERT_NEAR(day[2], et0[k], 0.005 + 1e-9);
        continue;
      }
      // The order of the columns counts: in the temperature file day[2] is Tmax and day[3] is
      // Tmin.
      for (size_t c = 0; c < v.values.size(); ++c)
        ASSERT_NEAR(day[2 + c], *d.column(v.values[c])[k], 1e-4) << file << " day " << k;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "swat" / "weather-wgn.cli"));
}

TEST(SwatExport, MissingValuesAreMinus99AndNamesAreSingleItems) {
  RunDirectory dir("swat-missing");
  // Asterisks fill the first value field after the date, the one that ends up in the .slr file.
  dir.write("f.dly", {"  2001   1   1******  5.00  1.00  0.00  0.50  2.00"});
  ExportStation s;
  s.name = "Sea Tac";
  s.path = (dir.path() / "f.dly").string();
  const auto files = formatSwatWeather({s}, false);
  ASSERT_TRUE(files.count("Sea_Tac.slr"));
  const std::string& slr = files.at("Sea_Tac.slr");
  // The newlines on both sides pin the whole line, so a further value or other spacing would fail.
  EXPECT_NE(slr.find("\n2001   1   -99.0\n"), std::string::npos) << slr;
  // With its blank kept, the name would be two items and shift every file name one column to the
  // right. Without evapotranspiration the pet column holds null and, as checked below, no pet.cli
  // is made.
  EXPECT_NE(files.at("weather-sta.cli").find("Sea_Tac null Sea_Tac.pcp Sea_Tac.tmp Sea_Tac.slr Sea_Tac.hmd "
                                             "Sea_Tac.wnd null null\n"),
            std::string::npos);
  EXPECT_FALSE(files.count("pet.cli"));
}

}  // namespace
}  // namespace kova::stats
