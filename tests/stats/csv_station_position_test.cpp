/*
 * Checks that a station position is read from the first data row of a GHCN-Daily CSV file, and
 * that the init command puts it into the site file. A helper writes files in the layout of such a
 * download to a run directory. The first tests call the reader directly; the last one runs the
 * whole tool and reads the position back from fixed columns of STATION.SIT.
 */
#include "tools/stats/series/csv_station_position.h"

#include <gtest/gtest.h>

#include <fstream>

#include "stats/seattle_run.h"
#include "stats/tool_run.h"
#include "support/run_directory.h"
#include "textio/stop.h"

namespace kova::stats {
namespace {

using kova::testing::RunDirectory;

// A GHCN-Daily CSV download: quoted fields, a station name with a comma,
// the position repeated on every row. `days` rows from 2012-01-01.
void writeGhcn(const RunDirectory& dir, const std::string& name, int days, const std::string& latitude = "47.4444") {
  // Binary mode keeps the line ends as LF on every platform.
  std::ofstream out(dir.path() / name, std::ios::binary);
  out << "\"STATION\",\"NAME\",\"LATITUDE\",\"LONGITUDE\",\"ELEVATION\",\"DATE\",\"PRCP\",\"TMAX\",\"TMIN\"\n";
  for (int k = 0; k < days; ++k) {
    // Each year is counted as 365 days, so 29 February 2012 is not written. Row k = 59 starts as
    // day 60; less 31 and 28 it becomes 1 March, and k = 365 gives 2013-01-01.
    const int year = 2012 + k / 365, doy = k % 365;
    int month = 1, day = doy + 1;
    static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    while (day > lengths[month - 1]) day -= lengths[month++ - 1];
    char row[200];
    // The values only have to be plausible: rain of 4.0 on every third day, TMAX from 10 to 16 and
    // TMIN from 3 to 7, so the maximum stays above the minimum.
    std::snprintf(row, sizeof row,
                  "\"USW00024233\",\"SEATTLE TACOMA AIRPORT, WA US\",\"%s\",\"-122.3144\",\"112.8\",\"%04d-%02d-%02d\","
                  "\"%.1f\",\"%.1f\",\"%.1f\"\n",
                  latitude.c_str(), year, month, day, (k % 3 == 0) ? 4.0 : 0.0, 10.0 + (k % 7), 3.0 + (k % 5));
    out << row;
  }
}

TEST(CsvStationPosition, TakesTheGhcnColumnsOfTheFirstRow) {
  RunDirectory dir("csv-position");
  writeGhcn(dir, "ghcn.csv", 3);
  const std::optional<CsvStationPosition> p = readCsvStationPosition((dir.path() / "ghcn.csv").string());
  ASSERT_TRUE(p.has_value());
  EXPECT_DOUBLE_EQ(*p->latitude, 47.4444);
  EXPECT_DOUBLE_EQ(*p->longitude, -122.3144);
  EXPECT_DOUBLE_EQ(*p->elevation, 112.8);
  EXPECT_EQ(p->line, 2);
}

TEST(CsvStationPosition, NothingWithoutTheColumnsAndAnErrorForANonNumber) {
  RunDirectory dir("csv-position-none");
  dir.write("plain.csv", {"date,precipitation,temp_max,temp_min", "2012-01-01,0,5,1"});
  EXPECT_FALSE(readCsvStationPosition((dir.path() / "plain.csv").string()).has_value());
  // A file that does not exist gives an empty result like a file without the columns, not an
  // exception.
  EXPECT_FALSE(readCsvStationPosition((dir.path() / "missing.csv").string()).has_value());
  writeGhcn(dir, "bad.csv", 2, "north");
  try {
    readCsvStationPosition((dir.path() / "bad.csv").string());
    ADD_FAILURE() << "no error for a latitude that is no number";
  } catch (const Stop& e) {
    // The header spells LATITUDE in capitals, but the message gives the column in lower case, and
    // it quotes the text that could not be read.
    EXPECT_NE(std::string(e.what()).find("bad.csv, line 2: column latitude holds 'north'"), std::string::npos)
        << e.what();
  }
}

TEST(CsvStationPosition, InitTakesThePositionAndAnOptionOverridesIt) {
  RunDirectory dir("init-ghcn");
  writeGhcn(dir, "ghcn.csv", 3 * 365);
  const std::string observed = (dir.path() / "ghcn.csv").string();
  // Both runs share these arguments and differ in the target directory and the extra options, so a
  // difference in the site file comes from the option.
  auto init = [&](const std::string& target, std::vector<std::string> extra) {
    std::vector<std::string> arguments = {"init", (dir.path() / target).string(), "--observed", observed, "--name",
                                          "SEA-TAC", "--years", "2", "--no-calibrate"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return runTool(arguments);
  };
  ToolRun fromCsv = init("a", {});
  ASSERT_EQ(fromCsv.status, 0) << fromCsv.err;
  const std::vector<std::string> site = dir.lines("a/STATION.SIT");
  ASSERT_GE(site.size(), 5u);
  EXPECT_EQ(std::stod(trimmedColumns(site[4], 1, 8)), 47.44);
  EXPECT_EQ(std::stod(trimmedColumns(site[4], 9, 8)), -122.31);
  EXPECT_EQ(std::stod(trimmedColumns(site[4], 25, 8)), 112.8);

  ToolRun overridden = init("b", {"--latitude", "40.5"});
  ASSERT_EQ(overridden.status, 0) << overridden.err;
  const std::vector<std::string> other = dir.lines("b/STATION.SIT");
  EXPECT_EQ(std::stod(trimmedColumns(other[4], 1, 8)), 40.5);
  // The option replaces the latitude alone; the longitude still comes from the CSV file.
  EXPECT_EQ(std::stod(trimmedColumns(other[4], 9, 8)), -122.31);
}

}  // namespace
}  // namespace kova::stats
