// kova-stats compare: the validation report, CSV and figure through the
// command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "support/run_directory.h"
#include "tools/stats/commands/command_line.h"
#include "stats/stats_process.h"
#include "stats/tool_run.h"

namespace kova::stats {
namespace {

using kova::testing::RunDirectory;

ToolRun run(const std::vector<std::string>& arguments) { return runTool(arguments); }

// Observed: ten January days, 1 mm on odd days; generated: the same days,
// dry throughout.
void writeSeries(const RunDirectory& dir) {
  std::vector<std::string> observed = {"date,precipitation,temp_max,temp_min,wind"};
  std::vector<std::string> generated = observed;
  for (int d = 1; d <= 10; ++d) {
    std::string date = "2001-01-" + std::string(d < 10 ? "0" : "") + std::to_string(d);
    observed.push_back(date + "," + (d % 2 == 1 ? "1" : "0") + ",10,2,3");
    generated.push_back(date + ",0," + std::to_string(10 + d) + ",1,4");
  }
  dir.write("obs.csv", observed);
  dir.write("gen.csv", generated);
}

TEST(StatsCompareValidation, ReportCsvAndFigureFiles) {
  RunDirectory dir("stats-compare-validation");
  writeSeries(dir);
  const auto path = [&](const char* name) { return (dir.path() / name).string(); };
  ToolRun r = run({"compare", path("obs.csv"), path("gen.csv"), "--report", path("report.txt"), "--csv",
                   path("tables.csv"), "--svg", path("figure.svg"), "--min-values", "5"});
  ASSERT_EQ(r.status, 0) << r.err;
  // With --report, standard output only names what was written.
  EXPECT_EQ(r.out, "wrote " + path("report.txt") + ", " + path("tables.csv") + " and " + path("figure.svg") + "\n");

  const std::string report = dir.read("report.txt");
  for (const char* section : {"TMX  mean daily maximum temperature", "SPELLS", "DISTRIBUTIONS BY MONTH",
                              "MEANS AND VARIANCES", "INTER-ANNUAL VARIABILITY OF PRECIPITATION",
                              "ANNUAL MAXIMA OF DAILY PRECIPITATION"})
    EXPECT_NE(report.find(section), std::string::npos) << section;
  // W D W D W D W D W D: the first spell may have begun before the series
  // (left out) and the last is censored by its end; four complete one-day
  // wet spells remain, and five dry ones, one of them censored. The
  // generated series is a single dry spell, left out.
  EXPECT_NE(report.find("long as it was seen (observed 1, generated 0)"), std::string::npos) << report;
  EXPECT_NE(report.find("out: observed 1, generated 1."), std::string::npos) << report;
  EXPECT_NE(report.find("\nYR               4    1.00    0.00       1         0\n"), std::string::npos) << report;

  std::vector<std::string> rows = dir.lines("tables.csv");
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0], "table,quantity,period,observed,generated,difference,statistic,p_value");
  auto has = [&](const std::string& row) { return std::find(rows.begin(), rows.end(), row) != rows.end(); };
  EXPECT_TRUE(has("spells,wet_count,YR,4.0000,0.0000,-4.0000,,"));
  EXPECT_TRUE(has("spells,dry_count,YR,5.0000,0.0000,-5.0000,,"));
  EXPECT_TRUE(has("spells,dry_censored,YR,1.0000,0.0000,-1.0000,,"));
  // Four wet days followed by a dry one, in four ends.
  EXPECT_TRUE(has("spells,wet_chain_mean,YR,1.0000,,,,"));
  EXPECT_TRUE(has("spells,wet_mean,YR,1.0000,,,,"));
  EXPECT_TRUE(has("spells,dry_longest,DJF,1.0000,,,,"));
  EXPECT_TRUE(has("spell_frequency,wet_1,YR,100.0000,,,,"));
  EXPECT_TRUE(has("ks_test,wet_spell_length,YR,4.0000,0.0000,,,"));  // nothing to test against
  // Daily maximum 10 against 11..20 in January: the distributions do not
  // overlap, D = 1; lambda = sqrt(10 * 10 / 20) = sqrt(5), p = 2 (e^-10 - e^-40 ...).
  EXPECT_TRUE(has("ks_test,tmax,JAN,10.0000,10.0000,,1.0000,9.07999e-05"));
  // Means 10 against 15.5; the observed maximum has no spread, so
  // t = 5.5 / sqrt(var(11..20) / 10) on 9 degrees of freedom, beyond the
  // table's 0.1 percent point 4.781; and no F.
  const std::string tRow = "t_test,TMX,JAN,10.0000,15.5000,5.5000,5.7446,";
  auto t = std::find_if(rows.begin(), rows.end(), [&](const std::string& row) { return row.rfind(tRow, 0) == 0; });
  ASSERT_NE(t, rows.end());
  EXPECT_LT(std::stod(t->substr(tRow.size())), 0.001);
  EXPECT_TRUE(has("f_test,TMX,JAN,0.0000,3.0277,3.0277,,"));
  EXPECT_TRUE(has("annual_maxima,complete_years,YR,0.0000,0.0000,0.0000,,"));
  EXPECT_TRUE(has("annual_maxima,largest_daily,YR,1.0000,0.0000,-1.0000,,"));
  EXPECT_TRUE(has("annual_maxima,return_level_20,YR,,,,,"));

  const std::string figure = dir.read("figure.svg");
  for (const char* panel : {">TMX</text>", ">Wet spells</text>", ">Dry spells</text>", ">Annual maxima</text>",
                            ">Wet-day amounts</text>"})
    EXPECT_NE(figure.find(panel), std::string::npos) << panel;
  EXPECT_NE(figure.find("</svg>"), std::string::npos);
}

// derive, init and compare say how many observed values each month's means
// and deviations come from: here ten January days, one maximum and one
// amount blank.
TEST(StatsObservedCounts, DeriveInitAndCompareReportTheValuesBehindEachMonth) {
  RunDirectory dir("stats-observed-counts");
  writeSeries(dir);
  std::vector<std::string> observed = dir.lines("obs.csv");
  observed[3] = "2001-01-03,1,,2,3";
  observed[6] = "2001-01-06,,10,2,3";
  dir.write("obs.csv", observed);
  const auto path = [&](const char* name) { return (dir.path() / name).string(); };
  // Days 31; TMX 9, TMN 10, PRCP 9; wet days 1, 3, 5, 7, 9 less none (day 6
  // was dry): 5; pairs 9 less the two around day 6: 7; wind 10.
  const std::string january = "JAN         31          9         10          9          5          7         10";
  const std::string header = "MONTH     DAYS   TMX,SDMX   TMN,SDMN  PRCP,DAYP  SDRF,SKRF    PWD,PWW       WSPD";
  ToolRun derive = run({"derive", path("obs.csv"), "--stats", path("S.DAT"), "--wind", path("W.DAT"), "--min-values",
                        "5"});
  ASSERT_EQ(derive.status, 0) << derive.err;
  EXPECT_NE(derive.out.find(header + "\n" + january + "\n"), std::string::npos) << derive.out;
  EXPECT_NE(derive.out.find("\nFEB          0          0          0          0          0          0          0\n"),
            std::string::npos)
      << derive.out;

  ToolRun init = run({"init", path("station"), "--observed", path("obs.csv"), "--name", "T", "--latitude", "41",
                      "--longitude", "-73", "--elevation", "5", "--years", "1", "--no-calibrate", "--min-values", "5"});
  ASSERT_EQ(init.status, 0) << init.err;
  EXPECT_NE(init.out.find(header + "\n" + january + "\n"), std::string::npos) << init.out;

  ToolRun compare = run({"compare", path("obs.csv"), path("gen.csv"), "--report", path("report.txt"), "--csv",
                         path("tables.csv"), "--min-values", "5"});
  ASSERT_EQ(compare.status, 0) << compare.err;
  EXPECT_NE(dir.read("report.txt").find(header + "\n" + january + "\n"), std::string::npos);
  const std::vector<std::string> rows = dir.lines("tables.csv");
  auto has = [&](const std::string& row) { return std::find(rows.begin(), rows.end(), row) != rows.end(); };
  EXPECT_TRUE(has("observed_values,days,JAN,31,31,,,"));
  EXPECT_TRUE(has("observed_values,TMX,JAN,9,10,,,"));
  EXPECT_TRUE(has("observed_values,TMN,JAN,10,10,,,"));
  EXPECT_TRUE(has("observed_values,PRCP,JAN,9,10,,,"));
  EXPECT_TRUE(has("observed_values,SDRF,JAN,5,0,,,"));
  EXPECT_TRUE(has("observed_values,PWD,JAN,7,9,,,"));
  EXPECT_TRUE(has("observed_values,WSPD,JAN,10,10,,,"));
  EXPECT_TRUE(has("observed_values,TMX,DEC,0,0,,,"));
  EXPECT_FALSE(has("observed_values,RAD,JAN,0,0,,,"));  // neither series has radiation
}

TEST(StatsCompareValidation, ReportOnStandardOutputWithoutReportOption) {
  RunDirectory dir("stats-compare-stdout");
  writeSeries(dir);
  const auto path = [&](const char* name) { return (dir.path() / name).string(); };
  ToolRun r = run({"compare", path("obs.csv"), path("gen.csv"), "--csv", path("t.csv"), "--svg", path("f.svg")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("ANNUAL MAXIMA OF DAILY PRECIPITATION"), std::string::npos);
  EXPECT_NE(r.out.find("wrote " + path("t.csv") + " and " + path("f.svg")), std::string::npos) << r.out;
  EXPECT_TRUE(dir.exists("t.csv"));
  EXPECT_TRUE(dir.exists("f.svg"));
}

TEST(StatsCompareValidation, HelpNamesEveryOutput) {
  ToolRun r = run({"compare", "--help"});
  EXPECT_EQ(r.status, 0);
  for (const char* option : {"--report FILE", "--csv FILE", "--svg FILE", "--format FORMAT", "--min-values N"})
    EXPECT_NE(r.out.find(option), std::string::npos) << option;
  EXPECT_EQ(run({"--compare", "--help"}).out, r.out);
}

TEST(StatsCompareValidation, BadInputWritesNothing) {
  RunDirectory dir("stats-compare-bad");
  writeSeries(dir);
  dir.write("broken.csv", {"date,precipitation,temp_max,temp_min,wind", "2001-01-01,x,1,0,2"});
  const auto path = [&](const char* name) { return (dir.path() / name).string(); };
  struct Case {
    std::string generated;
    std::string message;
  } cases[] = {{path("broken.csv"), "broken.csv, line 2"}, {path("absent.csv"), "absent.csv"}};
  for (const Case& c : cases) {
    ToolRun r = run({"compare", path("obs.csv"), c.generated, "--report", path("r.txt"), "--csv", path("c.csv"),
                     "--svg", path("c.svg")});
    EXPECT_EQ(r.status, kExitInputError) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(dir.exists("r.txt"));
    EXPECT_FALSE(dir.exists("c.csv"));
    EXPECT_FALSE(dir.exists("c.svg"));
  }
  ToolRun usage = run({"compare", path("obs.csv")});
  EXPECT_EQ(usage.status, kExitUsageError);
  ToolRun noValue = run({"compare", path("obs.csv"), path("gen.csv"), "--report"});
  EXPECT_EQ(noValue.status, kExitUsageError);
  EXPECT_NE(noValue.err.find("--report"), std::string::npos) << noValue.err;
}

// Only what is asked for is written: without --csv and --svg the report
// goes to standard output and no file appears (before, comparison.csv and
// comparison.svg landed in the current directory).
TEST(StatsCompareValidation, WithoutFileOptionsWritesNoFile) {
  RunDirectory dir("stats-compare-nothing");
  writeSeries(dir);
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  ToolRun r = run({"compare", "obs.csv", "gen.csv", "--min-values", "5"});
  std::filesystem::current_path(before);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("TMX  mean daily maximum temperature"), std::string::npos);
  EXPECT_EQ(r.out.find("wrote"), std::string::npos) << r.out;
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"gen.csv", "obs.csv"}));
  ToolRun one = run({"compare", (dir.path() / "obs.csv").string(), (dir.path() / "gen.csv").string(), "--svg",
                     (dir.path() / "f.svg").string(), "--min-values", "5"});
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_NE(one.out.find("wrote " + (dir.path() / "f.svg").string() + "\n"), std::string::npos) << one.out;
  EXPECT_FALSE(dir.exists("comparison.csv"));
}

#if !defined(KOVA_SANITIZED_BUILD)
// 1000 generated years against themselves, 730,000 days, within 64 bytes
// a day and a fixed 16 MB: the days themselves take 44 of them, so the
// tests' samples must be floats taken a quantity at a time.
TEST(StatsCompareValidation, AtMost64BytesADay) {
  RunDirectory dir("stats-compare-memory");
  dir.copyFrom(KOVA_EXAMPLES_DIR "/seattle");
  std::vector<std::string> site = dir.lines("STATION.SIT");
  ASSERT_GE(site.size(), 4u);
  site[3] = "10002012   1   1   0   0   0   0";
  dir.write("STATION.SIT", site);
  ASSERT_EQ(dir.run().exitStatus, 0);
  const std::string dly = (dir.path() / "SEATTLE.DLY").string();
  const long days = 2L * 365243L;
  ProcessOptions options;
  options.memoryHeadroom = 64L * days + (16L << 20);
  ProcessRun r = runStatsProcess({"compare", dly, dly, "--report", (dir.path() / "report.txt").string()}, options);
  ASSERT_TRUE(r.exited) << "ended by signal " << r.status;
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(dir.exists("report.txt"));
}
#endif

}  // namespace
}  // namespace kova::stats
