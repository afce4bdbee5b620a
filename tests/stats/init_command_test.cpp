/*
 * Runs the tool's init command on a made-up two-year station record and checks its exit status,
 * its messages and the files it leaves. Each test works in its own RunDirectory: it writes the CSV
 * with writeObservations, takes a valid argument list from initArguments and adapts that list
 * before handing it to run. The record must be written first, since the arguments hold only its
 * path. filesIn then shows both what was written and that nothing else was left beside the target.
 * One test goes further, reading the files back through kova's readers and letting kova simulate
 * from them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "inputs/fixed_names.h"
#include "inputs/run_record.h"
#include "inputs/site_lines.h"
#include "inputs/station_lists.h"
#include "inputs/monthly_statistics.h"
#include "support/run_directory.h"
#include "tools/stats/analysis/monthly_summary.h"
#include "tools/stats/commands/command_line.h"
#include "tools/stats/series/observed_series.h"
#include "stats/tool_run.h"

namespace kova::stats {
namespace {

namespace fs = std::filesystem;
using kova::testing::RunDirectory;

ToolRun run(const std::vector<std::string>& arguments) { return runTool(arguments); }

// Two years of a simple observed station: rain on every third day, more in
// winter, temperatures with the seasons.
void writeObservations(const RunDirectory& dir, const std::string& name) {
  std::vector<std::string> lines = {"date,precipitation,temp_max,temp_min,wind"};
  int n = 0;
  // n counts days from the start and is not reset at a new month or year. That decides how many
  // wet days a month gets: January 2003 is n = 0..30 with 11 multiples of 3, January 2004 is n =
  // 365..395 with 10.
  for (Date d{2003, 1, 1}; d.year <= 2004; d = nextDate(d), ++n) {
    const bool winter = d.month <= 3 || d.month >= 10;
    // Wet amounts run from 4 to 10 mm in winter and from 1.5 to 5.5 mm otherwise; n = 3 gives 4 +
    // 3 = 7 mm.
    const float rain = n % 3 == 0 ? (winter ? 4.0f + static_cast<float>(n % 7) : 1.5f + static_cast<float>(n % 5))
                                  : 0.0f;
    char line[96];
    std::snprintf(line, sizeof line, "%s,%.1f,%.1f,%.1f,%.1f", isoDate(d).c_str(), static_cast<double>(rain),
                  winter ? 8.0 + n % 4 : 20.0 + n % 5, winter ? 1.0 + n % 3 : 10.0 + n % 4, 2.5 + n % 3);
    lines.push_back(line);
  }
  dir.write(name, lines);
}

// A complete, valid command line. Each option is followed directly by its value, which the tests
// rely on when they overwrite a value or erase a pair.
std::vector<std::string> initArguments(const std::string& directory, const std::string& observed) {
  return {"init",        directory, "--observed", observed, "--name",      "TEST STATION", "--latitude",
          "41.78",       "--longitude", "-73.97", "--elevation", "-5", "--years", "3"};
}

// Bare names, one level deep, directories included. The order of directory_iterator is
// unspecified, so the names are sorted to compare with a literal list; the directory must exist,
// or the iterator throws.
std::vector<std::string> filesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(StatsInit, RefusesBadOptionsAndTouchesNothing) {
  RunDirectory dir("init-refusals");
  writeObservations(dir, "obs.csv");
  // Only a path: the directory is not made here, so finding it after a run would mean that init
  // wrote before it had finished checking.
  const std::string target = (dir.path() / "station").string();
  const std::string observed = (dir.path() / "obs.csv").string();
  struct Case {
    std::string option, value, expected;
    std::vector<std::string> also = {};  // more options
  };
  // Several values sit just past a limit, such as -180.01 or 10000 years. The last two rows
  // concern the realization kept for the calibration: it is 1048576 unless chosen, so 1048576
  // members run into it, and 10 members run into a chosen 10.
  const Case cases[] = {
      {"--latitude", "90.5", "--latitude must lie within -90 and 90"},
      {"--latitude", "-91", "--latitude must lie within -90 and 90"},
      {"--latitude", "41N", "--latitude takes a number"},
      {"--longitude", "-180.01", "--longitude must lie within -180 and 180"},
      {"--elevation", "12000", "--elevation must lie within -999 and 9999"},
      {"--years", "0", "--years takes a whole number of at least 1"},
      {"--years", "10000", "--years must be at most 9999"},
      {"--run", "TWO WORDS", "--run 'TWO WORDS' holds ' '"},
      {"--run", "ABCDEFGHIJKLMNOPQRSTU", "is longer than 20 characters"},
      {"--calibration-cycles", "3",
       "--calibration-cycles is gone: the calibration simulates on a realization of its own, chosen by "
       "--calibration-realization K"},
      {"--calibration-realization", "0", "--calibration-realization takes a whole number of at least 1"},
      {"--calibration-realization", "1048577", "--calibration-realization must be at most 1048576"},
      {"--streams", "minstd", "--streams goes with --members N"},
      {"--streams", "xorshift", "--streams takes pcg32 or minstd, not 'xorshift'", {"--members", "2"}},
      {"--members", "2", "--members and --cycles exclude each other", {"--cycles", "5"}},
      {"--members", "736", "--members 736 of 3-year runs: the MINSTD streams hold 735 realizations",
       {"--streams", "minstd"}},
      {"--years", "301", "a realization of the MINSTD streams carries at most 300 years, not 301",
       {"--members", "2", "--streams", "minstd"}},
      {"--members", "1048576", "--members 1048576 reaches the calibration's realization 1048576"},
      {"--members", "10", "--members 10 reaches the calibration's realization 10", {"--calibration-realization", "10"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = initArguments(target, observed);
    // An option already in the list gets its value replaced, 90.5 in place of 41.78; one that is
    // not, such as --run, is appended. Appending in both cases would make the test rest on how
    // repeated options are treated.
    auto at = std::find(arguments.begin(), arguments.end(), c.option);
    if (at != arguments.end())
      *(at + 1) = c.value;
    else
      arguments.insert(arguments.end(), {c.option, c.value});
    arguments.insert(arguments.end(), c.also.begin(), c.also.end());
    ToolRun r = run(arguments);
    EXPECT_EQ(r.status, kExitUsageError) << c.option << " " << c.value;
    EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(target)) << c.option;
  }
  for (const char* required : {"--observed", "--name", "--latitude", "--longitude", "--elevation", "--years"}) {
    std::vector<std::string> arguments = initArguments(target, observed);
    auto at = std::find(arguments.begin(), arguments.end(), required);
    // Takes out the option together with its value. Each name in this loop must occur in
    // initArguments: for one that does not, find returns end and the erase runs past the list.
    arguments.erase(at, at + 2);
    ToolRun r = run(arguments);
    EXPECT_EQ(r.status, kExitUsageError) << required;
    EXPECT_NE(r.err.find(std::string("init needs ") + required), std::string::npos) << r.err;
  }
  EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"obs.csv"}));
}

TEST(StatsInit, RefusesANonEmptyDirectoryUnlessForced) {
  RunDirectory dir("init-non-empty");
  writeObservations(dir, "obs.csv");
  const fs::path target = dir.path() / "station";
  fs::create_directories(target);
  { std::ofstream(target / "NOTES.TXT") << "keep me\n"; }
  const std::string observed = (dir.path() / "obs.csv").string();
  std::vector<std::string> arguments = initArguments(target.string(), observed);
  arguments.push_back("--no-calibrate");

  ToolRun refused = run(arguments);
  EXPECT_EQ(refused.status, kExitUsageError);
  EXPECT_NE(refused.err.find("is not empty; --force writes into it"), std::string::npos) << refused.err;
  EXPECT_EQ(filesIn(target), (std::vector<std::string>{"NOTES.TXT"}));
  EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"obs.csv", "station"}));  // no scratch left

  // The record itself serves as the target, an existing path that is a regular file. It gets a
  // message of its own, not the non-empty one.
  ToolRun plainFile = run(initArguments(observed, observed));
  EXPECT_EQ(plainFile.status, kExitUsageError);
  EXPECT_NE(plainFile.err.find("exists and is no directory"), std::string::npos) << plainFile.err;

  arguments.push_back("--force");
  ToolRun forced = run(arguments);
  ASSERT_EQ(forced.status, 0) << forced.err;
  // Eight written files plus NOTES.TXT: forcing adds to the directory and does not clear it.
  EXPECT_EQ(filesIn(target),
            (std::vector<std::string>{"KOVAFILE.DAT", "KOVARUN.DAT", "NOTES.TXT", "SITES.LST", "STATION.SIT",
                                      "STATION.STA", "STATION.WND", "STATS.LST", "WIND.LST"}));
  EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"obs.csv", "station"}));
}

// The directory init writes reads back through kova's own readers, every
// fixed-column field in its columns, and kova runs it.
TEST(StatsInit, WritesADirectoryKovaReadsAndRuns) {
  RunDirectory dir("init-runs");
  writeObservations(dir, "obs.csv");
  const fs::path target = dir.path() / "station";
  std::vector<std::string> arguments = initArguments(target.string(), (dir.path() / "obs.csv").string());
  // Few simulated years: this checks the files, not the calibration's accuracy.
  arguments.insert(arguments.end(), {"--run", "TEST-1", "--calibration-years", "40"});
  ToolRun r = run(arguments);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("calibrating: 40 simulated years in every iteration, on realization 1048576 of the PCG32 "
                       "streams"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("iteration  0: largest residuals"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("before calibration"), std::string::npos);
  EXPECT_NE(r.out.find("after calibration"), std::string::npos);

  const std::string at = target.string() + "/";
  // The check follows the names from file to file: KOVAFILE.DAT names the lists, and the lists
  // name the station's files.
  InputFile fileList(at + "KOVAFILE.DAT");
  ListFileNames lists = readListNames(fileList);
  EXPECT_EQ(trimmedName(lists.site.name), "SITES.LST");
  EXPECT_EQ(trimmedName(lists.statistics.name), "STATS.LST");
  EXPECT_EQ(trimmedName(lists.wind.name), "WIND.LST");

  InputFile runControl(at + "KOVARUN.DAT");
  RunRecord record;
  ASSERT_TRUE(readRunRecord(runControl, record).ok());
  EXPECT_EQ(trimmedName(record.runName), "TEST-1");
  EXPECT_EQ(record.siteNumber, 1);
  // A second read from the same file gives the closing record, with site number 0. It must
  // overwrite the 1 that the first read left in record.
  ASSERT_TRUE(readRunRecord(runControl, record).ok());
  EXPECT_EQ(record.siteNumber, 0);

  InputFile sites(at + "SITES.LST");
  EXPECT_EQ(trimmedName(findByNumber(sites, 1).value_or(ListedName{}).name), "STATION.SIT");
  InputFile statisticsList(at + "STATS.LST");
  EXPECT_EQ(trimmedName(findNearest(statisticsList, 41.78f, -73.97f).value_or(ListedName{}).name), "STATION.STA");

  InputFile site(at + "STATION.SIT");
  SiteTitles titles;
  // The readers share one InputFile and take their lines in file order: titles, run parameters,
  // coordinates. The order of these calls must stay as it is.
  readTitles(site, titles);
  EXPECT_EQ(trimmedName(titles[0]), "TEST STATION");
  RunParameters parameters;
  readRunParameters(site, parameters);
  EXPECT_EQ(parameters.years, 3);
  EXPECT_EQ(parameters.beginYear, 2003);  // the first observed year
  EXPECT_EQ(parameters.beginMonth, 1);
  EXPECT_EQ(parameters.beginDay, 1);
  StationParameters station;
  readSiteCoordinates(site, station);
  EXPECT_FLOAT_EQ(station.latitude, 41.78f);
  EXPECT_FLOAT_EQ(station.longitude, -73.97f);
  EXPECT_FLOAT_EQ(station.elevation, -5.0f);
  EXPECT_FLOAT_EQ(station.BTA, 0.75f);
  std::vector<std::string> siteLines = dir.lines("station/STATION.SIT");
  // Fields of four columns with no separator: 3 years and the begin year 2003 run together as
  // 32003. The next line has fields of eight columns with two decimals.
  EXPECT_EQ(siteLines[3], "   32003   1   1   0   0   0   0");
  EXPECT_EQ(siteLines[4], "   41.78  -73.97    1.00   -5.00   10.00    0.75    1.30    0.50");

  InputFile statistics(at + "STATION.STA");
  readMonthlyStatistics(statistics, station);
  EXPECT_GT(station.PRCP[1], 0.0f);
  // In the record two dry days follow each wet one, so its own PW/W is 0 and its PW/D about one
  // half. The order checked here therefore comes from init and not from the data.
  EXPECT_GT(station.PRW[WetState::kWet][1], station.PRW[WetState::kDry][1]);  // PW/W above PW/D: kova keeps them
  for (const std::string& line : dir.lines("station/STATION.STA")) {
    // Ten-column fields, full ones only. Blank fields, fields without a digit and lines holding a
    // semicolon are passed over; a number that remains must carry a decimal point.
    for (size_t field = 0; field + 10 <= line.size(); field += 10) {
      const std::string value = line.substr(field, 10);
      if (value.find_first_not_of(' ') != std::string::npos && line.find(';') == std::string::npos &&
          value.find_first_of("0123456789") != std::string::npos) {
        EXPECT_NE(value.find('.'), std::string::npos) << line;
      }
    }
  }

  // kova runs on a copy, so its output does not land in the directory under test. The lambda
  // returns a Result, which rules out ASSERT with its plain return; the if keeps a missing output
  // file from being read.
  RunDirectory::Result kova = [&] {
    RunDirectory runDir("init-runs-kova");
    runDir.copyFrom(target);
    RunDirectory::Result result = runDir.run();
    EXPECT_TRUE(runDir.exists("TEST-1.DLY"));
    if (runDir.exists("TEST-1.DLY")) {
      ObservedSeries days = readObservedSeries((runDir.path() / "TEST-1.DLY").string(), InputFormat::kDailyFixed);
      EXPECT_EQ(days.days.size(), 365u + 366u + 365u);  // 2003 to 2005
    }
    return result;
  }();
  EXPECT_EQ(kova.exitStatus, 0) << kova.standardError;
}

TEST(StatsInit, SameInputsGiveTheSameFiles) {
  RunDirectory dir("init-deterministic");
  writeObservations(dir, "obs.csv");
  for (const char* name : {"a", "b"}) {
    std::vector<std::string> arguments =
        initArguments((dir.path() / name).string(), (dir.path() / "obs.csv").string());
    // Calibration stays on, with few years, so the comparison covers the simulated part too.
    // --begin-year replaces the default, the first observed year.
    arguments.insert(arguments.end(), {"--calibration-years", "30", "--begin-year", "1990"});
    ASSERT_EQ(run(arguments).status, 0);
  }
  for (const std::string& file : filesIn(dir.path() / "a"))
    EXPECT_EQ(dir.read("a/" + file), dir.read("b/" + file)) << file;
  EXPECT_NE(dir.read("a/STATION.SIT").find("   31990   1   1"), std::string::npos);
}

// A new directory (with its missing parents, named with a trailing slash)
// and an existing empty one are both filled, nothing left beside them.
TEST(StatsInit, CreatesANewDirectoryOrFillsAnEmptyOne) {
  RunDirectory dir("init-new-or-empty");
  writeObservations(dir, "obs.csv");
  const std::string observed = (dir.path() / "obs.csv").string();
  fs::create_directories(dir.path() / "empty");
  for (const std::string& target : {(dir.path() / "new" / "station").string() + "/", (dir.path() / "empty").string()}) {
    std::vector<std::string> arguments = initArguments(target, observed);
    arguments.push_back("--no-calibrate");
    ToolRun r = run(arguments);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(filesIn(target).size(), 8u) << target;
  }
  EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"empty", "new", "obs.csv"}));
  EXPECT_EQ(filesIn(dir.path() / "new"), (std::vector<std::string>{"station"}));
}

// A record shorter than 20 years warns, with the standard errors of the
// monthly wet-day fraction and precipitation from their yearly values.
TEST(StatsInit, AShortRecordWarnsWithTheStandardErrorsOfItsStatistics) {
  RunDirectory dir("init-short");
  writeObservations(dir, "obs.csv");
  std::vector<std::string> arguments =
      initArguments((dir.path() / "station").string(), (dir.path() / "obs.csv").string());
  arguments.push_back("--no-calibrate");
  ToolRun r = run(arguments);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("obs.csv: the record covers 2.0 years, fewer than 20"), std::string::npos) << r.err;
  // January: every third day wet, 11 of 31 days in 2003 and 10 in 2004.
  const double a = 11.0 / 31.0, b = 10.0 / 31.0;
  // With two yearly values the standard error is |a - b| / sqrt(2) / sqrt(2) = |a - b| / 2. Here
  // 0.3548 and 0.3226 give 0.339 +- 0.016.
  char expected[96];
  std::snprintf(expected, sizeof expected, "JAN: wet-day fraction %.3f +- %.3f, precipitation", (a + b) / 2.0,
                std::fabs(a - b) / 2.0);
  EXPECT_NE(r.err.find(expected), std::string::npos) << r.err;
  for (int m = 1; m <= 12; ++m) EXPECT_NE(r.err.find(std::string(monthName(m)) + ": wet-day fraction"), std::string::npos);
}

}  // namespace
}  // namespace kova::stats
