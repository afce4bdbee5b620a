/*
 * Checks the daily extra snow file that --daily-extra makes a station run write, and its way
 * through export. Most tests run the station in a scratch directory, parse the fixed-width lines
 * with one shared reader, and compare them with the .DLY of the same run, record k against record
 * k. The export tests then look for the same numbers in CSV and netCDF. Two tests drive the two
 * record readers directly, in step, to show that a file out of line with its .DLY ends in Stop.
 */
#include "tools/stats/analysis/export_columns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "stats/seattle_run.h"
#include "stats/tool_run.h"
#include "support/run_directory.h"
#include "textio/stop.h"
#include "tools/stats/series/netcdf_writer.h"

#ifdef KOVA_HAVE_NETCDF
#include <netcdf.h>
#endif

namespace kova::stats {
namespace {

using kova::testing::RunDirectory;

// The daily extra file as its documentation lays it out: 2X,3I4 the date,
// then snowfall, snow water, snowmelt and EI in F9.2, 50 characters.
struct ExtraDay {
  int year, month, day;
  double snowfall, snowWater, snowMelt, ei;
};
// The offsets add up from the widths: the date ends at 2 + 3 x 4 = 14, and the four values start
// at 14, 23, 32 and 41 and end at 50. stoi and stod skip leading blanks, so right-justified fields
// need no trimming. A year of asterisks would make stoi throw, so this suits only runs that stay
// below year 10000.
std::vector<ExtraDay> readExtraFile(const RunDirectory& dir, const std::string& name) {
  std::vector<ExtraDay> days;
  for (const std::string& line : dir.lines(name)) {
    if (line.empty()) continue;
    EXPECT_EQ(line.size(), 50u) << line;
    days.push_back({std::stoi(line.substr(2, 4)), std::stoi(line.substr(6, 4)), std::stoi(line.substr(10, 4)),
                    std::stod(line.substr(14, 9)), std::stod(line.substr(23, 9)), std::stod(line.substr(32, 9)),
                    std::stod(line.substr(41, 9))});
  }
  return days;
}

// The two runs differ in the option alone, so any difference in the .DLY or .OUT comes from it.
// The .OUT goes through maskRunTimes first, because two runs do not share their run times.
TEST(DailyExtraFile, OnlyWithTheOptionAndLeavesTheDlyAsItIs) {
  RunDirectory plain("daily-extra-off"), extra("daily-extra-on");
  runSeattleStation(plain, "FARM", 3, 1, 1);
  runSeattleStation(extra, "FARM", 3, 1, 1, {"--daily-extra"});
  EXPECT_FALSE(plain.exists("FARM.XDY"));
  ASSERT_TRUE(extra.exists("FARM.XDY"));
  EXPECT_EQ(plain.read("FARM.DLY"), extra.read("FARM.DLY"));
  EXPECT_EQ(kova::testing::maskRunTimes(plain.read("FARM.OUT")), kova::testing::maskRunTimes(extra.read("FARM.OUT")));
  EXPECT_NE(extra.read("FARM.XDY").find("\r\n"), std::string::npos);  // CR LF, as the .DLY
}

// Carries the snow pack from record to record as a reader of the file would. It starts from a pack
// of 0, so the first record has to balance without any earlier snow.
TEST(DailyExtraFile, ARecordPerDayWhoseSnowPackBalances) {
  RunDirectory dir("daily-extra-balance");
  runSeattleStation(dir, "FARM", 20, 1, 1, {"--daily-extra"});
  const std::vector<ExtraDay> extra = readExtraFile(dir, "FARM.XDY");
  const DailyOutput dly = readDailyOutput((dir.path() / "FARM.DLY").string());
  // An ASSERT, because the loop below indexes the .DLY columns with the extra file's record
  // number.
  ASSERT_EQ(extra.size(), dly.dates.size());
  double pack = 0.0, snowfall = 0.0, melt = 0.0;
  for (size_t k = 0; k < extra.size(); ++k) {
    const ExtraDay& e = extra[k];
    // The extra parentheses keep the commas inside the braces from being taken as separate macro
    // arguments.
    ASSERT_EQ((Date{e.year, e.month, e.day}), dly.dates[k]);
    const double tmean = (static_cast<double>(*dly.column(DailyColumn::kTmax)[k]) +
                          static_cast<double>(*dly.column(DailyColumn::kTmin)[k])) / 2.0;
    if (e.snowfall > 0.0) {
      // Snow falls only on a day at or below 0 C, and it is the day's precipitation.
      EXPECT_LE(tmean, 0.01) << "record " << k + 1;
      EXPECT_NEAR(e.snowfall, *dly.column(DailyColumn::kPrecipitation)[k], 0.011);
      EXPECT_EQ(e.snowMelt, 0.0);
    }
    EXPECT_GE(e.ei, 0.0);
    EXPECT_GE(e.snowMelt, 0.0);
    // Yesterday's pack, plus today's snow, less today's melt (each rounded to 0.01).
    EXPECT_NEAR(e.snowWater, pack + e.snowfall - e.snowMelt, 0.016) << "record " << k + 1;
    // The pack carried on is the printed one, not a running sum, so rounding does not build up
    // over twenty years. Printed values are whole hundredths, so the tolerance of 0.016 lets a
    // balance be off by 0.01 but not by 0.02.
    pack = e.snowWater;
    snowfall += e.snowfall;
    melt += e.snowMelt;
  }
  EXPECT_GT(snowfall, 0.0) << "twenty Seattle winters without snow: the test would check nothing";
  EXPECT_GT(melt, 0.0);
}

// First compares every CSV row with the extra file, then feeds altered copies of that file to the
// reader. The ET0 option is given so that the order of the columns is pinned too: ET0 comes before
// the four snow columns.
TEST(DailyExtraFile, ExportCarriesItsColumnsInCsvAndAReaderFindsMismatches) {
  RunDirectory dir("daily-extra-export");
  runSeattleStation(dir, "FARM", 2, 1, 1, {"--daily-extra"});
  const std::string dly = (dir.path() / "FARM.DLY").string();
  ToolRun r = runTool({"export", dly, "--csv", (dir.path() / "f.csv").string(), "--et0", "fao56"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> rows = dir.lines("f.csv");
  EXPECT_EQ(rows[0],
            "date,precipitation_mm,tmax_c,tmin_c,radiation_mj_m2,relative_humidity_fraction,wind_speed_m_s,et0_mm,"
            "snowfall_mm,snow_water_mm,snowmelt_mm,ei");
  const std::vector<ExtraDay> extra = readExtraFile(dir, "FARM.XDY");
  ASSERT_EQ(rows.size(), extra.size() + 1);
  for (size_t k = 0; k < extra.size(); ++k) {
    std::vector<std::string> cells;
    std::string cell;
    // getline yields nothing after a final comma, so the count of 12 also fails when the last
    // cell, ei, is empty.
    for (std::istringstream in(rows[k + 1]); std::getline(in, cell, ',');) cells.push_back(cell);
    ASSERT_EQ(cells.size(), 12u) << rows[k + 1];
    EXPECT_NEAR(std::stod(cells[8]), extra[k].snowfall, 1e-9);
    EXPECT_NEAR(std::stod(cells[9]), extra[k].snowWater, 1e-9);
    EXPECT_NEAR(std::stod(cells[10]), extra[k].snowMelt, 1e-9);
    EXPECT_NEAR(std::stod(cells[11]), extra[k].ei, 1e-9);
    EXPECT_GT(std::stod(cells[7]), -1.0);  // ET0, mm/day, on every day
  }

  // The daily extra file read in step with the .DLY, as export reads it.
  const auto readAgainst = [&](const std::vector<std::string>& lines) {
    // The whole sequence of constructor, next and finish sits in one lambda, so the checks below
    // hold whichever call throws. The name x.XDY is given only to be recognised in messages; the
    // lines come from memory.
    DailyRecordReader records(dly);
    const long days = static_cast<long>(dir.lines("FARM.DLY").size());
    DailyExtraReader extra("x.XDY", lines, dly, days);
    std::vector<std::optional<double>> values;
    for (DailyRecord r; records.next(r);) extra.next(r, values);
    extra.finish();
    return values;
  };
  std::vector<std::string> lines = dir.lines("FARM.XDY");
  // Four values are appended for each day, so the vector grows to four times the number of
  // records.
  EXPECT_EQ(readAgainst(lines).size(), 4 * lines.size());
  // Too few records: 20 lines against two years of days.
  lines.resize(20);
  EXPECT_THROW(readAgainst(lines), Stop);
  lines = dir.lines("FARM.XDY");
  // Too many: the last record repeated, one line more than the .DLY has.
  lines.push_back(lines.back());
  EXPECT_THROW(readAgainst(lines), Stop);
  lines = dir.lines("FARM.XDY");
  // Offsets 12 and 13 are the last two places of the day field, so the day becomes 99. Index 3 is
  // the fourth line, which the message must name.
  lines[3].replace(12, 2, "99");
  try {
    readAgainst(lines);
    ADD_FAILURE() << "no error for a date that is not the .DLY's";
  } catch (const Stop& e) {
    EXPECT_NE(std::string(e.what()).find("x.XDY, line 4: date"), std::string::npos) << e.what();
  }
  // The directory stays, and the new extension takes the case of the old one.
  EXPECT_EQ(dailyExtraPath("a/b/FARM.DLY"), "a/b/FARM.XDY");
  EXPECT_EQ(dailyExtraPath("farm.dly"), "farm.xdy");
}

// Past year 9999 kova writes both files' years as asterisks; the daily
// file's reader follows them on, and the extra file's must too.
TEST(DailyExtraFile, FollowsAsteriskYearsAsTheDailyFileDoes) {
  // Both files are written by hand around the turn of the year, since no run here gets near year
  // 9999.
  RunDirectory dir("daily-extra-asterisks");
  dir.write("x.DLY", {"  9999  12  31  1.00  5.00  1.00  0.00  0.50  2.00",
                      "  ****   1   1  1.00  5.00  1.00  3.00  0.50  2.00"});
  const std::string dly = (dir.path() / "x.DLY").string();
  const auto readAgainst = [&](const std::vector<std::string>& lines) {
    DailyRecordReader records(dly);
    DailyExtraReader extra("x.XDY", lines, dly, 2);
    std::vector<std::optional<double>> values;
    for (DailyRecord r; records.next(r);) extra.next(r, values);
    extra.finish();
    return values;
  };
  const std::vector<std::optional<double>> values =
      readAgainst({"  9999  12  31     0.00    44.15     0.00     0.00", "  ****   1   1     0.00    44.15     0.00     1.25"});
  ASSERT_EQ(values.size(), 8u);
  // Index 7 is the second day's fourth value, 1 x 4 + 3, which is the EI of the asterisk record.
  EXPECT_DOUBLE_EQ(*values[7], 1.25);
  // Asterisks stand for a year only where the daily file has one past 9999.
  EXPECT_THROW(readAgainst({"  ****  12  31     0.00    44.15     0.00     0.00",
                            "  ****   1   1     0.00    44.15     0.00     1.25"}),
               Stop);
}

#ifdef KOVA_HAVE_NETCDF
// Opens the exported file through the netCDF C API, so names and values are checked as another
// program would find them.
TEST(DailyExtraFile, NetcdfNamesItsColumnsByCfStandardNames) {
  RunDirectory dir("daily-extra-netcdf");
  runSeattleStation(dir, "FARM", 1, 1, 1, {"--daily-extra"});
  const std::string nc = (dir.path() / "f.nc").string();
  ToolRun r = runTool({"export", (dir.path() / "FARM.DLY").string(), "--netcdf", nc, "--et0", "hargreaves"});
  ASSERT_EQ(r.status, 0) << r.err;
  int id = 0;
  ASSERT_EQ(nc_open(nc.c_str(), NC_NOWRITE, &id), NC_NOERR);
  const struct {
    const char* variable;
    const char* standardName;
  } expected[] = {{"et0", "water_potential_evapotranspiration_amount"},
                  {"snowfall", "lwe_thickness_of_snowfall_amount"},
                  {"snow_water", "lwe_thickness_of_surface_snow_amount"},
                  {"snowmelt", "surface_snow_melt_amount"},
                  {"ei", ""}};
  for (const auto& e : expected) {
    int var = 0;
    ASSERT_EQ(nc_inq_varid(id, e.variable, &var), NC_NOERR) << e.variable;
    size_t length = 0;
    // The status is kept rather than asserted, because ei must lack the attribute while the other
    // variables must have it.
    const int found = nc_inq_attlen(id, var, "standard_name", &length);
    if (*e.standardName == '\0') {
      EXPECT_NE(found, NC_NOERR) << e.variable << " has a standard name CF does not define";
      continue;
    }
    ASSERT_EQ(found, NC_NOERR) << e.variable;
    // A netCDF text attribute has a length and need not end in a null, so the string is sized from
    // the length first.
    std::string name(length, '\0');
    ASSERT_EQ(nc_get_att_text(id, var, "standard_name", name.data()), NC_NOERR);
    EXPECT_EQ(name, e.standardName);
  }
  int snowWater = 0;
  ASSERT_EQ(nc_inq_varid(id, "snow_water", &snowWater), NC_NOERR);
  // nc_get_var_float fills the whole variable without knowing the buffer's size; 366 holds one
  // station for a leap year.
  std::vector<float> values(366);
  ASSERT_EQ(nc_get_var_float(id, snowWater, values.data()), NC_NOERR);
  const std::vector<ExtraDay> extra = readExtraFile(dir, "FARM.XDY");
  // The file is read as float and the text as double, hence a tolerance instead of equality.
  for (size_t k = 0; k < extra.size(); ++k) EXPECT_NEAR(values[k], extra[k].snowWater, 1e-4);
  nc_close(id);
}
#endif

}  // namespace
}  // namespace kova::stats
