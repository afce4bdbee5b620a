/*
 * Checks export from the .DLY text to the CSV, APSIM and netCDF files it writes, along with the
 * parser, the station scan and the ensemble rule behind it. Parser and ensemble tests work on data
 * built in memory; the others run kova on the Seattle example in a scratch directory, call the
 * tool on the resulting .DLY, and compare the output with fields cut from that .DLY by column. The
 * memory tests run the same export with and without a limit and compare the two. The netCDF tests
 * read the file back through the C API and are compiled only where that library is present.
 */
#include "tools/stats/series/export.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <optional>
#include <sstream>

#include "support/run_directory.h"
#include "textio/layout.h"
#include "textio/stop.h"
#include "tools/stats/commands/command_line.h"
#include "tools/stats/series/netcdf_writer.h"
#include "stats/seattle_run.h"
#include "stats/stats_process.h"
#include "stats/tool_run.h"

#ifdef KOVA_HAVE_NETCDF
#include <netcdf.h>
#endif

namespace kova::stats {
namespace {

using kova::testing::RunDirectory;

const std::string kSeattle = KOVA_EXAMPLES_DIR "/seattle-uncalibrated";

ToolRun stats(const std::vector<std::string>& arguments) { return runTool(arguments); }

// The Seattle station run for `years` years from the given month and day,
// under the run name `name`.
void runSeattle(const RunDirectory& dir, const std::string& name, int years, int month, int day) {
  // The order matters: the example is copied first, then its site file and run list are
  // overwritten, then kova runs. The run name becomes the name of the .DLY that the tests read.
  // The helper returns void because ASSERT_EQ needs that.
  dir.copyFrom(kSeattle);
  std::vector<std::string> site = dir.lines("SEATTLE.SIT");
  char line[40];
  // Four-column fields with the start year fixed at 2012: two years from 1 January give "   22012
  // 1   1" and four zeros, 32 characters in all. It replaces the fourth line of the site file.
  std::snprintf(line, sizeof line, "%4d2012%4d%4d   0   0   0   0", years, month, day);
  site[3] = line;
  dir.write("SEATTLE.SIT", site);
  dir.write("KOVARUN.DAT", {"'" + name + "' 1 1 1", "'STOP' 0 0 0"});
  RunDirectory::Result r = dir.run();
  ASSERT_EQ(r.exitStatus, 0) << r.standardError;
}

// A good record of 50 characters: two blanks, a date in three fields of 4, then six values of 6
// columns in the order radiation, tmax, tmin, precipitation, humidity, wind. The -11.25 fills its
// field and touches the one before it, so a record can only be split by column, not at blanks.
const std::string kPlain = "  1990   3   5 12.35 -3.50-11.25  0.00  0.80  4.00";

// The first record carries the station trailer after its 50 columns of data, and the second has
// radiation as asterisks. The empty last line must be accepted, whereas a blank line between
// records is an error, as the next test shows.
TEST(DailyOutputFile, ReadsValuesAsteriskFieldsAndTheTrailer) {
  const std::string trailer = "  1990   1  15  12.3  -3.5-100.0   1.2  0.80   4.0" + std::string(29, ' ') +
                              kova::testing::padded("", 16) + "FARM" + "  LAT=  41.00  LONG= -93.50  ELEV=  250.0 m"
                              "  Y-M-D   2026   12   22";
  DailyOutput d = parseDailyOutput("f.dly", {trailer, "  1990   1  16******  5.00  1.00  0.00  0.50  2.00", ""});
  ASSERT_EQ(d.dates.size(), 2u);
  EXPECT_EQ(d.dates[1], (Date{1990, 1, 16}));
  EXPECT_FLOAT_EQ(*d.column(DailyColumn::kTmin)[0], -100.0f);
  EXPECT_FALSE(d.column(DailyColumn::kRadiation)[1].has_value());
  // The text of a field is kept beside its number, without the leading blanks.
  EXPECT_EQ(d.text[static_cast<size_t>(DailyColumn::kTmax)][1], "5.00");
  ASSERT_TRUE(d.trailer.has_value());
  EXPECT_EQ(d.trailer->runName, "FARM");
  EXPECT_FLOAT_EQ(*d.trailer->latitude, 41.0f);
  EXPECT_FLOAT_EQ(*d.trailer->longitude, -93.5f);
  EXPECT_FLOAT_EQ(*d.trailer->elevation, 250.0f);
}

// Each case is matched on a part of the message only, so the wording around it may change. A
// missing exception is recorded without ending the loop, and the remaining cases still run.
TEST(DailyOutputFile, MistakesNameTheLine) {
  struct Case {
    std::vector<std::string> lines;
    std::string expected;
  };
  // Some cases turn on a detail. 1990 is not a leap year, so 29 February is refused. A repeated
  // date counts as one that does not follow. An asterisk year in the first record has no earlier
  // record to take its year from, so there it is simply not a number.
  const Case cases[] = {
      {{}, "f.dly, line 1: no daily record"},
      {{kPlain, "  1990   3   6  1.00"}, "line 2: record of 20 characters"},
      {{"  1990  13   5 12.35 -3.50-11.25  0.00  0.80  4.00"}, "line 1: date 1990 13 5 is not a calendar date"},
      {{"  1990   2  29 12.35 -3.50-11.25  0.00  0.80  4.00"}, "is not a calendar date"},
      {{kPlain, kPlain}, "line 2: date 1990-03-05 does not follow 1990-03-05"},
      {{"  19x0   3   5 12.35 -3.50-11.25  0.00  0.80  4.00"}, "line 1: year (columns 3-6) is not a number"},
      {{"  1990   3   5 12.35 -3.50-11.25  a.00  0.80  4.00"}, "line 1: columns 33-38 are not a number"},
      {{kPlain, "", "  1990   3   6 12.35 -3.50-11.25  0.00  0.80  4.00"}, "line 2: blank record"},
      {{"  ****   3   5 12.35 -3.50-11.25  0.00  0.80  4.00"}, "line 1: year (columns 3-6) is not a number"},
  };
  for (const Case& c : cases) {
    try {
      parseDailyOutput("f.dly", c.lines);
      ADD_FAILURE() << "no error for " << c.expected;
    } catch (const Stop& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
  }
}

// Years past 9999, which kova writes as asterisks, follow on from the record
// before. Before, export stopped at the first of them.
TEST(DailyOutputFile, AsteriskYearsFollowOnFromTheRecordBefore) {
  const DailyOutput d = parseDailyOutput("f.dly", {"  9999  12  31 12.35 -3.50-11.25  0.00  0.80  4.00",
                                                   "  ****   1   1 12.35 -3.50-11.25  0.00  0.80  4.00",
                                                   "  ****   1   2 12.35 -3.50-11.25  0.00  0.80  4.00"});
  ASSERT_EQ(d.dates.size(), 3u);
  // From 31 December 9999 the next day is 1 January 10000, and the record after it, with the same
  // asterisks, stays in that year.
  EXPECT_EQ(d.dates[1], (Date{10000, 1, 1}));
  EXPECT_EQ(d.dates[2], (Date{10000, 1, 2}));
}

// Compares text, not numbers: the expected row is put together from the .DLY's own characters, so
// an export that reformatted a value, say 5.00 as 5, would fail.
TEST(ExportCsv, OneRowPerDayWithTheDlyValuesAndLfLineEnds) {
  RunDirectory dir("export-csv");
  runSeattle(dir, "FARM", 2, 1, 1);
  ToolRun r = stats({"export", (dir.path() / "FARM.DLY").string(), "--csv", (dir.path() / "farm.csv").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  // 2012 has 366 days and 2013 has 365, which makes 731.
  EXPECT_NE(r.out.find("station FARM (731 days from 2012-01-01 to 2013-12-31; position from station trailer"),
            std::string::npos)
      << r.out;
  const std::string csv = dir.read("farm.csv");
  // Searched in the file's whole text rather than in split lines, so a carriage return at a line's
  // end is seen.
  EXPECT_EQ(csv.find('\r'), std::string::npos);
  const std::vector<std::string> rows = dir.lines("farm.csv");
  const std::vector<std::string> dly = dir.lines("FARM.DLY");
  ASSERT_EQ(rows.size(), dly.size() + 1);
  EXPECT_EQ(rows[0],
            "date,precipitation_mm,tmax_c,tmin_c,radiation_mj_m2,relative_humidity_fraction,wind_speed_m_s");
  // Takes the 1-based column that a record layout uses, cuts 6 characters and drops the blanks in
  // front. A field of blanks would come out empty, since erase then removes everything.
  auto field = [](const std::string& line, size_t first) {
    std::string f = line.substr(first - 1, 6);
    f.erase(0, f.find_first_not_of(' '));
    return f;
  };
  for (size_t k = 0; k < dly.size(); ++k) {
    const std::string& d = dly[k];
    char date[16];
    // Turns the three date fields into one cell: "2012   1   1" gives 2012-01-01.
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", std::stoi(d.substr(2, 4)), std::stoi(d.substr(6, 4)),
                  std::stoi(d.substr(10, 4)));
    // The CSV order is not that of the record: precipitation (33), tmax (21), tmin (27), radiation
    // (15), humidity (39), wind (45).
    const std::string expected = std::string(date) + "," + field(d, 33) + "," + field(d, 21) + "," + field(d, 27) +
                                 "," + field(d, 15) + "," + field(d, 39) + "," + field(d, 45);
    ASSERT_EQ(rows[k + 1], expected) << "record " << k + 1;
  }
}

#if !defined(KOVA_SANITIZED_BUILD)
// Every writer reads the .DLY a record at a time: 400 years (146,000 days,
// 70 MB as whole-series vectors) export within a memory limit of a third
// of that, and give the bytes an export without a limit gives.
TEST(ExportMemory, ALongSeriesExportsInConstantMemory) {
  // The limited export runs through runStatsProcess, which takes the memory limit and reports how
  // the process ended; the free one goes through the ordinary runTool.
  RunDirectory dir("export-memory");
  runSeattle(dir, "LONG", 400, 1, 1);
  std::vector<std::string> formats = {"--csv", "--apsim"};
  // A build without netCDF still tests the other two formats.
  if (netcdfSupported()) formats.push_back("--netcdf");
  for (const std::string& format : formats) {
    SCOPED_TRACE(format);
    const std::string limited = (dir.path() / "limited").string(), free = (dir.path() / "free").string();
    ProcessOptions options;
    // 24 x 1,048,576 = 25,165,824 bytes, far below what 400 years would take if the whole series
    // were held.
    options.memoryHeadroom = 24L << 20;
    ProcessRun r = runStatsProcess({"export", (dir.path() / "LONG.DLY").string(), format, limited}, options);
    // Checked before the exit status, because for a process that did not exit the status is the
    // signal that ended it.
    ASSERT_TRUE(r.exited) << "ended by signal " << r.status;
    ASSERT_EQ(r.status, 0) << r.err;
    ToolRun unlimited = stats({"export", (dir.path() / "LONG.DLY").string(), format, free});
    ASSERT_EQ(unlimited.status, 0) << unlimited.err;
    if (format != "--netcdf") {  // netCDF's history attribute names the file
      EXPECT_EQ(dir.read("limited"), dir.read("free"));
    }
    // Equal files could both be empty or cut short. At 30 bytes a day the floor is 4,380,000
    // bytes, and it is the only look at the netCDF file's content here.
    EXPECT_GT(std::filesystem::file_size(limited), 146000u * 30u);
  }
}
// The writers and columns that came later read the records in the same
// way: DSSAT (a first pass for TAV and AMP), SWAT+ (a station's files in
// one pass), ET0 computed a record at a time, and the daily extra file
// read in step with the .DLY.
TEST(ExportMemory, DssatSwatEt0AndTheDailyExtraFileInConstantMemory) {
  // The extra file is written by the same run, so each of these exports also has it to read in
  // step with the .DLY.
  RunDirectory dir("export-memory-more");
  runSeattleStation(dir, "LONG", 400, 1, 1, {"--daily-extra"});
  const std::string dly = (dir.path() / "LONG.DLY").string();
  // Each case gives the format option first and then further options. The file names are added to
  // the output path: an empty one means the output is itself the file, while --swat writes several
  // files into a directory.
  const struct {
    std::vector<std::string> options;
    std::vector<std::string> files;  // written, relative to the output
  } cases[] = {
      {{"--dssat"}, {""}},
      {{"--dssat", "--et0", "fao56"}, {""}},
      {{"--csv", "--et0", "hargreaves"}, {""}},
      {{"--apsim", "--et0", "fao56"}, {""}},
      {{"--swat", "--et0", "fao56"}, {"/LONG.pcp", "/LONG.tmp", "/LONG.pet", "/weather-sta.cli"}},
  };
  for (const auto& c : cases) {
    // Drops the two dashes, so --swat writes to limited-swat and free-swat. The two --dssat cases
    // share their names, and the second writes over the first; this works because each pair is
    // compared before the next case starts.
    const std::string name = c.options[0].substr(2);
    const std::string limited = (dir.path() / ("limited-" + name)).string();
    const std::string free = (dir.path() / ("free-" + name)).string();
    std::vector<std::string> limitedArguments = {"export", dly, c.options[0], limited};
    std::vector<std::string> freeArguments = {"export", dly, c.options[0], free};
    // Starts at 1, since the format option has already been placed directly before its output
    // path.
    for (size_t k = 1; k < c.options.size(); ++k) {
      limitedArguments.push_back(c.options[k]);
      freeArguments.push_back(c.options[k]);
    }
    SCOPED_TRACE(c.options.back());
    ProcessOptions options;
    options.memoryHeadroom = 24L << 20;
    ProcessRun r = runStatsProcess(limitedArguments, options);
    ASSERT_TRUE(r.exited) << "ended by signal " << r.status;
    ASSERT_EQ(r.status, 0) << r.err;
    ToolRun unlimited = stats(freeArguments);
    ASSERT_EQ(unlimited.status, 0) << unlimited.err;
    for (const std::string& f : c.files) {
      EXPECT_EQ(dir.read("limited-" + name + f), dir.read("free-" + name + f)) << f;
      // A daily file must reach 146,000 x 14 = 2,044,000 bytes. The station list does not grow
      // with the days, so it is only required to be more than ten bytes long.
      EXPECT_GT(std::filesystem::file_size(limited + f), f == "/weather-sta.cli" ? 10u : 146000u * 14u) << f;
    }
  }
}
#endif

// Works out the annual mean temperature and its yearly range again from the .DLY, compares each
// daily line as text, and last checks that a value lost to asterisks stops the export.
TEST(ExportApsim, MetFileWithTheDlyValuesAndTheMonthlyTemperatureSummary) {
  RunDirectory dir("export-apsim");
  runSeattle(dir, "FARM", 2, 1, 1);
  ToolRun r = stats({"export", (dir.path() / "FARM.DLY").string(), "--apsim", (dir.path() / "farm.met").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> met = dir.lines("farm.met");
  const std::vector<std::string> dly = dir.lines("FARM.DLY");
  EXPECT_EQ(dir.read("farm.met").find('\r'), std::string::npos);
  ASSERT_GE(met.size(), 10u + dly.size());
  EXPECT_EQ(met[0], "[weather.met.weather]");
  EXPECT_EQ(met[3], "latitude = 47.44 (DECIMAL DEGREES)");
  EXPECT_EQ(met[4], "longitude = -122.31 (DECIMAL DEGREES)");
  // The monthly means of (tmax + tmin) / 2, from the .DLY itself.
  double sum[12] = {}, count[12] = {};
  // Days are pooled by calendar month over both years. The zero-based offsets 20 and 26 are
  // columns 21 and 27, tmax and tmin.
  for (const std::string& d : dly) {
    const int month = std::stoi(d.substr(6, 4));
    sum[month - 1] += (std::stod(d.substr(20, 6)) + std::stod(d.substr(26, 6))) / 2.0;
    count[month - 1] += 1.0;
  }
  // The starting extremes lie outside what a monthly mean in Seattle can reach, so the first month
  // replaces both.
  double total = 0.0, highest = -100.0, lowest = 100.0;
  for (int m = 0; m < 12; ++m) {
    const double mean = sum[m] / count[m];
    // The annual figure is the mean of twelve monthly means, so February weighs as much as a month
    // of 31 days. A mean over all days would differ slightly.
    total += mean / 12.0;
    highest = std::max(highest, mean);
    lowest = std::min(lowest, mean);
  }
  // substr(6) skips the key and equals sign in front of the number. Rounding to two decimals
  // shifts a value by up to 0.005, and 0.006 leaves a little room for floating point.
  EXPECT_NEAR(std::stod(met[5].substr(6)), total, 0.006) << met[5];
  EXPECT_NEAR(std::stod(met[6].substr(6)), highest - lowest, 0.006) << met[6];
  EXPECT_EQ(met[8], "year day radn maxt mint rain");
  EXPECT_EQ(met[9], "() () (MJ/m^2) (oC) (oC) (mm)");
  auto field = [](const std::string& line, size_t first) {
    std::string f = line.substr(first - 1, 6);
    return f.substr(f.find_first_not_of(' '));
  };
  for (size_t k = 0; k < dly.size(); ++k) {
    // The day number starts again each year: k = 0 gives 1, k = 365 gives 366, k = 366 gives 1 and
    // k = 730 gives 365.
    const std::string expected = dly[k].substr(2, 4) + " " + std::to_string(k < 366 ? k + 1 : k - 365) + " " +
                                 field(dly[k], 15) + " " + field(dly[k], 21) + " " + field(dly[k], 27) + " " +
                                 field(dly[k], 33);
    ASSERT_EQ(met[10 + k], expected) << k;  // 2012 is a leap year of 366 days
  }
  std::vector<std::string> wide = dly;
  // Index 3 is 4 January and offset 26 is tmin, which matches the date in the expected message.
  wide[3].replace(26, 6, "******");
  dir.write("WIDE.DLY", wide);
  ToolRun refused = stats({"export", (dir.path() / "WIDE.DLY").string(), "--names", "W", "--apsim",
                           (dir.path() / "wide.met").string()});
  EXPECT_EQ(refused.status, kExitInputError);
  EXPECT_NE(refused.err.find("2012-01-04: a value kova wrote as asterisks"), std::string::npos) << refused.err;
  // A refused export must not leave a partly written file behind.
  EXPECT_FALSE(dir.exists("wide.met"));
}

TEST(ExportStation, WithoutTrailerThePositionComesFromTheSiteFile) {
  // The run directory still holds the site file next to the .DLY, and the position is taken from
  // there when the record has no trailer.
  RunDirectory dir("export-site");
  runSeattle(dir, "LATE", 1, 2, 1);  // starts in February: no trailer
  ExportStation s = scanExportStation((dir.path() / "LATE.DLY").string());
  EXPECT_FALSE(s.hasTrailer);
  EXPECT_EQ(s.name, "LATE");
  EXPECT_FLOAT_EQ(s.latitude, 47.44f);
  EXPECT_FLOAT_EQ(s.longitude, -122.31f);
  EXPECT_FLOAT_EQ(s.elevation, 113.0f);
  EXPECT_NE(s.positionSource.find("SEATTLE.SIT"), std::string::npos);

  // The same .DLY, moved to a directory with no site file beside it, has no source for a position,
  // and the scan must stop rather than go on without one.
  RunDirectory alone("export-alone");
  alone.write("LATE.DLY", dir.lines("LATE.DLY"));
  try {
    scanExportStation((alone.path() / "LATE.DLY").string());
    FAIL();
  } catch (const Stop& e) {
    EXPECT_NE(std::string(e.what()).find("no station position"), std::string::npos) << e.what();
  }
}

// The test creates none of the input files it names. The usage status therefore also shows that
// arguments are judged before any file is opened; a good command line with a missing file gives
// the input status instead, as the last check shows.
TEST(ExportCommand, UsageMistakes) {
  struct Case {
    std::vector<std::string> arguments;
    std::string expected;
  };
  // No output and two outputs get the same message, because export needs exactly one.
  const Case cases[] = {
      {{"export", "--csv", "x.csv"}, "export needs at least one .DLY file"},
      {{"export", "a.dly"}, "export writes one of --csv FILE, --netcdf FILE or --apsim FILE"},
      {{"export", "a.dly", "--csv", "x", "--netcdf", "y"}, "export writes one of --csv FILE, --netcdf FILE or --apsim"},
      {{"export", "a.dly", "b.dly", "--apsim", "x"}, "--apsim writes the file of one station"},
      {{"export", "a.dly", "b.dly", "--csv", "x", "--names", "A"}, "--names gives 1 names for 2 files"},
      {{"export", "a.dly", "--tsv", "x"}, "unknown option --tsv"},
  };
  for (const Case& c : cases) {
    ToolRun r = stats(c.arguments);
    EXPECT_EQ(r.status, kExitUsageError) << c.expected;
    EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
  }
  ToolRun missing = stats({"export", "/nonexistent/A.DLY", "--csv", "x.csv"});
  EXPECT_EQ(missing.status, kExitInputError);
  EXPECT_NE(missing.err.find("/nonexistent/A.DLY: no such file"), std::string::npos);
}

// Both runs are called FARM, so rows could not be told apart by station. The first command must be
// refused; the second gives names, split at the comma, and a name may contain a blank.
TEST(ExportCommand, TwoFilesOfOneStationNeedNamesOfTheirOwn) {
  RunDirectory a("export-same-a"), b("export-same-b");
  runSeattle(a, "FARM", 1, 1, 1);
  runSeattle(b, "FARM", 1, 1, 1);
  const std::string fa = (a.path() / "FARM.DLY").string(), fb = (b.path() / "FARM.DLY").string();
  ToolRun same = stats({"export", fa, fb, "--csv", (a.path() / "x.csv").string()});
  EXPECT_EQ(same.status, kExitInputError);
  EXPECT_NE(same.err.find("--names gives each file a name of its own"), std::string::npos) << same.err;
  ToolRun named = stats({"export", fa, fb, "--csv", (a.path() / "x.csv").string(), "--names", "FARM,FARM B"});
  ASSERT_EQ(named.status, 0) << named.err;
  const std::vector<std::string> rows = a.lines("x.csv");
  // With more than one file a station column comes first; the export of a single file starts with
  // the date.
  EXPECT_EQ(rows[0].substr(0, 13), "station,date,");
  EXPECT_EQ(rows.size(), 1u + 2u * 366u);
  // Row 0 is the header and rows 1 to 366 are the first station, so row 367 is the first day of
  // the second.
  EXPECT_EQ(rows[367].substr(0, 18), "FARM B,2012-01-01,");
}

// Which sets of files are one station's realizations and which are stations.
TEST(ExportEnsemble, FilesOfOneStationWithDistinctRealizationsAreAnEnsemble) {
  // Only directory, site and realization vary between members; the other fields of the run record
  // are the same throughout, so they cannot decide a case.
  auto member = [](const std::string& directory, int site, std::optional<Realization> realization) {
    ExportStation s;
    s.run = ExportStation::RunRecord{directory, site, 1, 1, realization, "STATION"};
    return s;
  };
  // m2 has the same number as r2 and differs only in its stream family, which isolates the family
  // check.
  const Realization r1{1, StreamFamily::kPcg32}, r2{2, StreamFamily::kPcg32}, m2{2, StreamFamily::kMinstd};
  struct Case {
    const char* what;
    std::vector<ExportStation> stations;
    bool ensemble;
  };
  // Only the first set is an ensemble. The later ones each break one condition: more than one
  // file, distinct numbers, a realization on each run, no number 0, one family, one site, one
  // directory and a run record for each file.
  const Case cases[] = {
      {"two realizations of one station", {member("/d", 1, r1), member("/d", 1, r2)}, true},
      {"one file", {member("/d", 1, r1)}, false},
      {"the same realization twice", {member("/d", 1, r1), member("/d", 1, r1)}, false},
      {"a run without a realization", {member("/d", 1, r1), member("/d", 1, std::nullopt)}, false},
      {"realization 0", {member("/d", 1, Realization{}), member("/d", 1, r2)}, false},
      {"two families", {member("/d", 1, r1), member("/d", 1, m2)}, false},
      {"two sites", {member("/d", 1, r1), member("/d", 2, r2)}, false},
      {"two working directories", {member("/d", 1, r1), member("/e", 1, r2)}, false},
      {"a file without a run record", {member("/d", 1, r1), ExportStation{}}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(isEnsemble(c.stations), c.ensemble) << c.what;
}

#ifdef KOVA_HAVE_NETCDF

std::string textAttribute(int nc, int var, const char* name) {
  size_t length = 0;
  if (nc_inq_attlen(nc, var, name, &length) != NC_NOERR) return "<none>";
  std::string value(length, '\0');
  EXPECT_EQ(nc_get_att_text(nc, var, name, value.data()), NC_NOERR);
  return value;
}

// Reads the 6-column field that starts at a 1-based column. For asterisks it returns 0 and sets
// the flag, so a caller must look at the flag before using the value. The flag also short-circuits
// the check below, so asterisks are not parsed.
float dlyValue(const std::string& line, size_t first, bool& asterisks) {
  std::string f = line.substr(first - 1, 6);
  asterisks = f.find('*') != std::string::npos;
  float v = 0.0f;
  EXPECT_TRUE(asterisks || parseRealField(f, 0, v)) << f;
  return v;
}

// The netCDF file is renamed into place, so a device or pipe named as the
// output is refused rather than replaced.
TEST(ExportNetcdf, RefusesAnOutputThatIsNotARegularFile) {
  RunDirectory a("export-nc-fifo");
  runSeattle(a, "FARM", 1, 1, 1);
  const std::filesystem::path fifo = a.path() / "out.nc";
  // The pipe has no reader, so a program that simply opened it for writing would wait.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ToolRun r = stats({"export", (a.path() / "FARM.DLY").string(), "--netcdf", fifo.string()});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("out.nc: not a regular file"), std::string::npos) << r.err;
  // The pipe must still be a pipe, and no temporary file may remain beside it.
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  EXPECT_FALSE(std::filesystem::exists(fifo.string() + ".tmp"));
}

// Puts two stations of different length into one file and checks each value of each variable,
// including the days on which a station has no record.
TEST(ExportNetcdf, ValuesEqualTheDlyAndTheAttributesFollowCf) {
  RunDirectory a("export-nc-a"), b("export-nc-b");
  runSeattle(a, "FARM", 2, 1, 1);
  runSeattle(b, "LATE", 1, 7, 1);  // a shorter series, without a trailer
  // A field too wide for its columns, as kova writes it.
  std::vector<std::string> farm = a.lines("FARM.DLY");
  // Index 40 is 10 February 2012 and offset 20 is tmax. This is the single missing value that the
  // count at the end expects.
  farm[40].replace(20, 6, "******");
  a.write("FARM.DLY", farm);
  const std::string nc = (a.path() / "out.nc").string();
  ToolRun r = stats({"export", (a.path() / "FARM.DLY").string(), (b.path() / "LATE.DLY").string(), "--netcdf", nc});
  ASSERT_EQ(r.status, 0) << r.err;

  int id = 0;
  ASSERT_EQ(nc_open(nc.c_str(), NC_NOWRITE, &id), NC_NOERR);
  EXPECT_EQ(textAttribute(id, NC_GLOBAL, "Conventions"), "CF-1.8");
  EXPECT_EQ(textAttribute(id, NC_GLOBAL, "featureType"), "timeSeries");
  int timeDim = 0, stationDim = 0;
  size_t days = 0, stationCount = 0;
  ASSERT_EQ(nc_inq_dimid(id, "time", &timeDim), NC_NOERR);
  ASSERT_EQ(nc_inq_dimid(id, "station", &stationDim), NC_NOERR);
  nc_inq_dimlen(id, timeDim, &days);
  nc_inq_dimlen(id, stationDim, &stationCount);
  // The time axis spans both files, which here is the whole of the longer one.
  EXPECT_EQ(days, 731u);
  EXPECT_EQ(stationCount, 2u);

  int timeVar = 0;
  ASSERT_EQ(nc_inq_varid(id, "time", &timeVar), NC_NOERR);
  EXPECT_EQ(textAttribute(id, timeVar, "units"), "days since 2012-01-01 00:00:00");
  EXPECT_EQ(textAttribute(id, timeVar, "calendar"), "standard");
  EXPECT_EQ(textAttribute(id, timeVar, "standard_name"), "time");
  std::vector<double> time(days);
  ASSERT_EQ(nc_get_var_double(id, timeVar, time.data()), NC_NOERR);
  // Time counts whole days from the first date, with no gaps.
  for (size_t k = 0; k < days; ++k) ASSERT_EQ(time[k], static_cast<double>(k));

  int nameVar = 0, latVar = 0, lonVar = 0;
  ASSERT_EQ(nc_inq_varid(id, "station_name", &nameVar), NC_NOERR);
  EXPECT_EQ(textAttribute(id, nameVar, "cf_role"), "timeseries_id");
  // Both names have four letters and fill their rows, leaving no room for a null. The strings are
  // therefore built with a length of 4.
  char names[2][4] = {};
  ASSERT_EQ(nc_get_var_text(id, nameVar, &names[0][0]), NC_NOERR);
  EXPECT_EQ(std::string(names[0], 4), "FARM");
  EXPECT_EQ(std::string(names[1], 4), "LATE");
  ASSERT_EQ(nc_inq_varid(id, "lat", &latVar), NC_NOERR);
  ASSERT_EQ(nc_inq_varid(id, "lon", &lonVar), NC_NOERR);
  EXPECT_EQ(textAttribute(id, latVar, "units"), "degrees_north");
  EXPECT_EQ(textAttribute(id, lonVar, "units"), "degrees_east");
  float lat[2] = {}, lon[2] = {};
  nc_get_var_float(id, latVar, lat);
  nc_get_var_float(id, lonVar, lon);
  // The second station has no trailer, so its latitude shows that the site file's position reaches
  // the netCDF file.
  EXPECT_FLOAT_EQ(lat[1], 47.44f);
  EXPECT_FLOAT_EQ(lon[0], -122.31f);

  struct Expected {
    const char* name;
    const char* standardName;
    const char* units;
    const char* cellMethods;
    size_t column;  // first column in the .DLY record
  };
  // tmax and tmin share a standard name, and only cell_methods tells them apart. The last number
  // is the 1-based column of the value in the record.
  const Expected variables[] = {
      {"precipitation", "lwe_thickness_of_precipitation_amount", "mm", "time: sum", 33},
      {"tmax", "air_temperature", "degC", "time: maximum", 21},
      {"tmin", "air_temperature", "degC", "time: minimum", 27},
      {"radiation", "integral_wrt_time_of_surface_downwelling_shortwave_flux_in_air", "MJ m-2", "time: sum", 15},
      {"relative_humidity", "relative_humidity", "1", "time: mean", 39},
      {"wind_speed", "wind_speed", "m s-1", "time: mean", 45},
  };
  const std::vector<std::string> dly[2] = {a.lines("FARM.DLY"), b.lines("LATE.DLY")};
  // 2012 is a leap year: 31 + 29 + 31 + 30 + 31 + 30 = 182 days come before 1 July.
  const size_t firstDay[2] = {0, 182};  // LATE starts on 1 July 2012
  size_t fills = 0;
  for (const Expected& e : variables) {
    int var = 0;
    ASSERT_EQ(nc_inq_varid(id, e.name, &var), NC_NOERR) << e.name;
    EXPECT_EQ(textAttribute(id, var, "standard_name"), e.standardName);
    EXPECT_EQ(textAttribute(id, var, "units"), e.units);
    EXPECT_EQ(textAttribute(id, var, "cell_methods"), e.cellMethods);
    EXPECT_EQ(textAttribute(id, var, "coordinates"), "lat lon alt station_name");
    float fill = 0.0f;
    ASSERT_EQ(nc_get_att_float(id, var, "_FillValue", &fill), NC_NOERR);
    EXPECT_EQ(fill, kNetcdfFill);
    // Values lie station by station, so day k of station s is at s x days + k: with 731 days, the
    // second station starts at index 731.
    std::vector<float> values(2 * days);
    ASSERT_EQ(nc_get_var_float(id, var, values.data()), NC_NOERR);
    for (size_t s = 0; s < 2; ++s) {
      for (size_t k = 0; k < days; ++k) {
        const float got = values[s * days + k];
        // Days before a station's first record or after its last must hold the fill value. The
        // first test also guards the subtraction, which is unsigned and would wrap around for k
        // below firstDay.
        if (k < firstDay[s] || k - firstDay[s] >= dly[s].size()) {
          ASSERT_EQ(got, fill) << e.name << " station " << s << " day " << k;
          continue;
        }
        bool asterisks = false;
        const float want = dlyValue(dly[s][k - firstDay[s]], e.column, asterisks);
        if (asterisks) {
          ++fills;
          ASSERT_EQ(got, fill);
        } else {
          // Exact equality is meant: both sides are floats of the same decimal text.
          ASSERT_EQ(got, want) << e.name << " station " << s << " day " << k;
        }
      }
    }
  }
  // Counted over all variables and both stations, so the altered field is blank in tmax alone and
  // the kova output holds no other asterisks.
  EXPECT_EQ(fills, 1u);
  nc_close(id);
}

// The members written by `kova-stats ensemble` and run by kova: one
// station along a realization dimension, checked through the netCDF C API.
TEST(ExportNetcdf, AnEnsembleHasARealizationDimensionAndCoordinate) {
  // The order matters: runSeattle leaves a working set of inputs, the ensemble command rewrites
  // the run list for three members, and only the next run of kova produces their .DLY files.
  RunDirectory dir("export-nc-ensemble");
  runSeattle(dir, "FARM", 1, 1, 1);
  ToolRun members = stats({"ensemble", dir.path().string(), "--members", "3"});
  ASSERT_EQ(members.status, 0) << members.err;
  std::vector<std::string> runs = dir.lines("KOVARUN.DAT");
  // The second entry is realization 2 of the PCG32 streams, under the run name with a four-digit
  // number added.
  ASSERT_EQ(runs[1], "'FARM0002' 1 1 1 2 PCG32");
  RunDirectory::Result r = dir.run();
  ASSERT_EQ(r.exitStatus, 0) << r.standardError;
  const std::string nc = (dir.path() / "members.nc").string();
  // The files in another order than their realizations.
  ToolRun exported = stats({"export", (dir.path() / "FARM0003.DLY").string(), (dir.path() / "FARM0001.DLY").string(),
                            (dir.path() / "FARM0002.DLY").string(), "--netcdf", nc});
  ASSERT_EQ(exported.status, 0) << exported.err;
  EXPECT_NE(exported.out.find("an ensemble: 3 realizations of the PCG32 streams of station SEATTLE-TACOMA "
                              "INTERNATIONAL AIRPORT, WASHINGTON, USA"),
            std::string::npos)
      << exported.out;

  int id = 0;
  ASSERT_EQ(nc_open(nc.c_str(), NC_NOWRITE, &id), NC_NOERR);
  int stationDim = 0, realizationDim = 0, timeDim = 0;
  // An ensemble has one station, so the realization dimension takes the place of the station
  // dimension.
  EXPECT_NE(nc_inq_dimid(id, "station", &stationDim), NC_NOERR);
  ASSERT_EQ(nc_inq_dimid(id, "realization", &realizationDim), NC_NOERR);
  ASSERT_EQ(nc_inq_dimid(id, "time", &timeDim), NC_NOERR);
  size_t count = 0, days = 0;
  nc_inq_dimlen(id, realizationDim, &count);
  nc_inq_dimlen(id, timeDim, &days);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(days, 366u);

  int realizationVar = 0;
  ASSERT_EQ(nc_inq_varid(id, "realization", &realizationVar), NC_NOERR);
  // Starts from values that no correct variable has, so a query that failed to set them would show
  // in the checks below.
  nc_type type = NC_NAT;
  int dimensions = 0, dimension = -1;
  nc_inq_vartype(id, realizationVar, &type);
  nc_inq_varndims(id, realizationVar, &dimensions);
  nc_inq_vardimid(id, realizationVar, &dimension);
  EXPECT_EQ(type, NC_INT);
  EXPECT_EQ(dimensions, 1);
  EXPECT_EQ(dimension, realizationDim);
  EXPECT_EQ(textAttribute(id, realizationVar, "standard_name"), "realization");
  EXPECT_EQ(textAttribute(id, realizationVar, "stream_family"), "PCG32");
  int numbers[3] = {};
  ASSERT_EQ(nc_get_var_int(id, realizationVar, numbers), NC_NOERR);
  // The coordinate follows the order of the files on the command line and is not sorted; the rows
  // of each variable must follow the same order.
  EXPECT_EQ(std::vector<int>(numbers, numbers + 3), (std::vector<int>{3, 1, 2}));

  int memberVar = 0, nameVar = 0, latVar = 0;
  ASSERT_EQ(nc_inq_varid(id, "member_run", &memberVar), NC_NOERR);
  size_t nameLength = 0;
  int strlenDim = 0;
  nc_inq_dimid(id, "name_strlen", &strlenDim);
  nc_inq_dimlen(id, strlenDim, &nameLength);
  // Three rows of nameLength characters. The second row starts at nameLength and belongs to the
  // second file given, FARM0001.
  std::vector<char> names(3 * nameLength);
  ASSERT_EQ(nc_get_var_text(id, memberVar, names.data()), NC_NOERR);
  EXPECT_EQ(std::string(names.data() + nameLength, 8), "FARM0001");
  // The station is given once: scalar name and position.
  ASSERT_EQ(nc_inq_varid(id, "station_name", &nameVar), NC_NOERR);
  nc_inq_varndims(id, nameVar, &dimensions);
  // The one dimension is that of the characters; a list of names would have two. The latitude
  // below has none at all.
  EXPECT_EQ(dimensions, 1);
  std::vector<char> station(nameLength);
  ASSERT_EQ(nc_get_var_text(id, nameVar, station.data()), NC_NOERR);
  // strnlen stops at the padding, or at the full length when the name fills the row and no null
  // follows.
  EXPECT_EQ(std::string(station.data(), strnlen(station.data(), nameLength)), "SEATTLE-TACOMA INTERNATIONAL AIRPORT, WASHINGTON, USA");
  ASSERT_EQ(nc_inq_varid(id, "lat", &latVar), NC_NOERR);
  nc_inq_varndims(id, latVar, &dimensions);
  EXPECT_EQ(dimensions, 0);

  // Each member's row is its own file's values.
  int tmaxVar = 0;
  ASSERT_EQ(nc_inq_varid(id, "tmax", &tmaxVar), NC_NOERR);
  int tmaxDims[2] = {};
  nc_inq_varndims(id, tmaxVar, &dimensions);
  nc_inq_vardimid(id, tmaxVar, tmaxDims);
  ASSERT_EQ(dimensions, 2);
  EXPECT_EQ(tmaxDims[0], realizationDim);
  EXPECT_EQ(tmaxDims[1], timeDim);
  std::vector<float> tmax(3 * days);
  ASSERT_EQ(nc_get_var_float(id, tmaxVar, tmax.data()), NC_NOERR);
  const char* files[3] = {"FARM0003.DLY", "FARM0001.DLY", "FARM0002.DLY"};
  for (size_t m = 0; m < 3; ++m) {
    const std::vector<std::string> dly = dir.lines(files[m]);
    for (size_t k = 0; k < days; ++k) {
      bool asterisks = false;
      const float want = dlyValue(dly[k], 21, asterisks);
      // The flag is asserted so that the 0 returned for asterisks is not compared as a
      // temperature.
      ASSERT_FALSE(asterisks);
      ASSERT_EQ(tmax[m * days + k], want) << files[m] << " day " << k;
    }
  }
  // The first day differs between realizations 3 and 1. If members were alike, the loop above
  // would not notice rows in the wrong order.
  EXPECT_NE(tmax[0], tmax[days]);
  nc_close(id);

  // Files of runs without realizations stay stations.
  RunDirectory plain("export-nc-plain");
  runSeattle(plain, "FARM", 1, 1, 1);
  // A has no realization and B has realization 1, so the pair fails the ensemble rule even though
  // site and directory are the same. The list replaces the one runSeattle wrote, so kova has to
  // run again.
  plain.write("KOVARUN.DAT", {"'A' 1 1 1", "'B' 1 1 1 1 PCG32", "'STOP' 0 0 0"});
  ASSERT_EQ(plain.run().exitStatus, 0);
  const std::string stationsNc = (plain.path() / "stations.nc").string();
  ToolRun stations =
      stats({"export", (plain.path() / "A.DLY").string(), (plain.path() / "B.DLY").string(), "--netcdf", stationsNc});
  ASSERT_EQ(stations.status, 0) << stations.err;
  EXPECT_EQ(stations.out.find("an ensemble"), std::string::npos);
  ASSERT_EQ(nc_open(stationsNc.c_str(), NC_NOWRITE, &id), NC_NOERR);
  EXPECT_EQ(nc_inq_dimid(id, "station", &stationDim), NC_NOERR);
  // The reverse of the ensemble file: a station dimension and no realization dimension.
  EXPECT_NE(nc_inq_dimid(id, "realization", &realizationDim), NC_NOERR);
  nc_close(id);
}

#endif

}  // namespace
}  // namespace kova::stats
