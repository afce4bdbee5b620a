/*
 * Drives the kova-stats command line from argument list to exit status, messages and written
 * files. Most tests build a small CSV of made-up days in their own RunDirectory, pass its path to
 * runTool, and then check the status, the text on both output streams and the files left in the
 * directory. The tests at the end go through runStatsProcess instead, because they put the program
 * under conditions in which a signal could end it, and they need to tell that from an ordinary
 * exit. Expected messages are matched as substrings, while generated tables are mostly matched by
 * whole lines, so a change of wording or number format shows up here.
 */
#include "tools/stats/commands/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "support/run_directory.h"
#include "stats/stats_process.h"
#include "stats/tool_run.h"

namespace kova::stats {
namespace {

using kova::testing::RunDirectory;

ToolRun run(const std::vector<std::string>& arguments) { return runTool(arguments); }

// Directory iteration has no fixed order, so the names are sorted to allow comparison with a
// literal list. The order is by byte, which puts capitals first: OLD.DAT comes before bad.csv.
// Since the whole listing is compared, a leftover temporary file fails a test just as a finished
// output would.
std::vector<std::string> filesIn(const RunDirectory& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(StatsCommandLine, HelpListsEverySubcommandAndTheDefaultForms) {
  ToolRun r = run({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("usage: kova-stats SUBCOMMAND"), std::string::npos);
  EXPECT_NE(r.out.find("kova-stats [options] OBSERVED"), std::string::npos);
  EXPECT_NE(r.out.find("--compare OBSERVED GENERATED"), std::string::npos);
  for (const char* name : {"derive", "compare"}) {
    // The newline and two spaces tie the name to the start of an entry in the subcommand list, and
    // the trailing space keeps a longer name from matching: "compare-network" does not satisfy the
    // search for "compare".
    EXPECT_NE(r.out.find("\n  " + std::string(name) + " "), std::string::npos) << name;
    ToolRun sub = run({name, "--help"});
    EXPECT_EQ(sub.status, 0);
    // rfind with position 0 can match only at the start, so this tests for a prefix; the usage
    // line must be the first thing printed.
    EXPECT_EQ(sub.out.rfind("usage: kova-stats " + std::string(name), 0), 0u) << sub.out;
  }
}

TEST(StatsCommandLine, UsageErrorsSayWhatIsWrong) {
  struct Case {
    std::vector<std::string> arguments;
    std::string expected;
  };
  // The forms without a subcommand are held to the same messages as derive and compare. The value
  // 5x checks that a number followed by other characters is refused as a whole, not read as 5. The
  // input names are never created here, so these errors have to come up before a missing file
  // would be reported.
  const Case cases[] = {
      {{}, "expected one input file"},
      {{"a.csv", "b.csv"}, "expected one input file"},
      {{"--compare", "a.csv"}, "compare needs two files"},
      {{"compare", "a.csv", "b.csv", "c.csv"}, "compare needs two files"},
      {{"derive"}, "expected one input file"},
      {{"derive", "a.csv", "--name"}, "option --name needs a value"},
      {{"--bogus", "a.csv"}, "unknown option --bogus"},
      {{"a.csv", "--stats"}, "option --stats needs a value"},
      {{"--min-values", "0", "a.csv"}, "--min-values takes a whole number"},
      {{"--min-values", "5x", "a.csv"}, "--min-values takes a whole number"},
      {{"--format", "xml", "a.csv"}, "--format takes csv, daily or detect"},
  };
  for (const Case& c : cases) {
    ToolRun r = run(c.arguments);
    EXPECT_EQ(r.status, kExitUsageError) << c.expected;
    EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
  }
}

// The fault sits in the last row, after two good days, so output begun before the whole input had
// been read would be noticed. One target already exists and must keep its content; the other does
// not exist and must not appear.
TEST(StatsCommandLine, BadInputLeavesNoOutputBehind) {
  RunDirectory dir("stats-bad-input");
  dir.write("bad.csv", {"date,precipitation,temp_max,temp_min,wind", "2012-01-01,0,10,2,3", "2012-01-02,1,11,3,3",
                        "2012-01-03,2,1O,3,3"});
  dir.write("OLD.DAT", {"an earlier statistics file"});
  const std::string stats = (dir.path() / "OLD.DAT").string(), wind = (dir.path() / "NEW.WND").string();
  ToolRun r = run({"--stats", stats, "--wind", wind, (dir.path() / "bad.csv").string()});
  EXPECT_EQ(r.status, kExitInputError);
  EXPECT_NE(r.err.find("bad.csv, line 4: column 'temp_max' holds '1O'"), std::string::npos) << r.err;
  EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"OLD.DAT", "bad.csv"}));
  EXPECT_EQ(dir.read("OLD.DAT"), "an earlier statistics file\r\n");
}

// Too little data is a warning and not an error: one dry January still gives status 0 and a full
// set of lines. Quantities that cannot be computed are left blank, so that the lines after them
// keep their places.
TEST(StatsCommandLine, ShortSeriesWarnsPerMonthAndStillWrites) {
  RunDirectory dir("stats-short");
  std::vector<std::string> lines = {"date,precipitation,temp_max,temp_min,wind"};
  for (int d = 1; d <= 31; ++d) lines.push_back("2012-01-" + std::string(d < 10 ? "0" : "") + std::to_string(d) + ",0,5,1,2");
  dir.write("jan.csv", lines);
  const std::string stats = (dir.path() / "S.DAT").string();
  ToolRun r = run({"--name", "JANUARY ONLY", "--stats", stats, "--wind", (dir.path() / "W.DAT").string(),
               (dir.path() / "jan.csv").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("warning: "), std::string::npos);
  EXPECT_NE(r.err.find("FEB: no day in the series"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("JAN: 0 wet days (fewer than 3), SDRF and SKRF left blank"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("31 dated days from 2012-01-01 to 2012-01-31"), std::string::npos) << r.out;
  std::vector<std::string> written = dir.lines("S.DAT");
  // The checks below address lines by index, so the count is asserted first and a short file ends
  // the test here.
  ASSERT_EQ(written.size(), 16u);
  EXPECT_EQ(written[0], "JANUARY ONLY");
  EXPECT_EQ(written[2], "     5.000");  // TMX: January only, the other months blank
  EXPECT_EQ(written[7], "");            // SDRF: no wet day at all
}

TEST(StatsCompare, TableCsvAndFigureHoldBothSeries) {
  RunDirectory dir("stats-compare");
  std::vector<std::string> observed = {"date,precipitation,temp_max,temp_min,wind"};
  std::vector<std::string> generated = observed;
  // Observed: every January day 10/2 C, 1 mm on odd days; generated 12/1 C,
  // dry throughout. Ten days each.
  for (int d = 1; d <= 10; ++d) {
    std::string date = "2001-01-" + std::string(d < 10 ? "0" : "") + std::to_string(d);
    observed.push_back(date + "," + (d % 2 == 1 ? "1" : "0") + ",10,2,3");
    generated.push_back(date + ",0,12,1,4");
  }
  dir.write("obs.csv", observed);
  dir.write("gen.csv", generated);
  const std::string csv = (dir.path() / "cmp.csv").string(), svg = (dir.path() / "cmp.svg").string();
  // The limit of 5 goes with the day pairs of a month taken together. Of the nine observed pairs,
  // five start on a wet day and only four on a dry one, yet PW/D is still expected below.
  ToolRun r = run({"--compare", (dir.path() / "obs.csv").string(), (dir.path() / "gen.csv").string(), "--csv", csv,
               "--svg", svg, "--min-values", "5"});  // 9 transitions each
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("TMX  mean daily maximum temperature"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("difference      2.00"), std::string::npos) << r.out;

  std::vector<std::string> rows = dir.lines("cmp.csv");
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0], "table,quantity,period,observed,generated,difference,statistic,p_value");
  auto has = [&](const std::string& row) { return std::find(rows.begin(), rows.end(), row) != rows.end(); };
  // Monthly rows carry no test, so the last two columns, statistic and p_value, stay empty and the
  // row ends in two commas.
  EXPECT_TRUE(has("monthly,TMX,JAN,10.0000,12.0000,2.0000,,"));
  EXPECT_TRUE(has("monthly,TMN,JAN,2.0000,1.0000,-1.0000,,"));
  // A month without days keeps its row with empty fields, which is what holds the row count below
  // constant whatever months the input covers.
  EXPECT_TRUE(has("monthly,TMX,FEB,,,,,"));
  EXPECT_TRUE(has("monthly,TMX,YR,,,,,"));  // no year value while months are blank
  // Odd days wet: 5 of 10, so 15.5 of 31 days and 15.5 mm; generated none.
  EXPECT_TRUE(has("monthly,DAYP,JAN,15.5000,0.0000,-15.5000,,"));
  EXPECT_TRUE(has("monthly,PRCP,JAN,15.5000,0.0000,-15.5000,,"));
  // Observed alternates: always wet after dry, never after wet.
  EXPECT_TRUE(has("monthly,PW/D,JAN,1.0000,0.0000,-1.0000,,"));
  // A difference needs both values; with one side blank it is blank too, and not the negative of
  // the other side.
  EXPECT_TRUE(has("monthly,PW/W,JAN,0.0000,,,,"));  // generated has no wet day to follow
  EXPECT_TRUE(has("monthly,WSPD,JAN,3.0000,4.0000,1.0000,,"));
  // Eleven quantities, the ones labelled in the figure below, times thirteen periods, the twelve
  // months and YR, make 143 rows. A new monthly quantity changes this count.
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const std::string& r) { return r.rfind("monthly,", 0) == 0; }),
            11 * 13);

  std::string figure = dir.read("cmp.svg");
  EXPECT_EQ(figure.rfind("<?xml", 0), 0u);
  EXPECT_NE(figure.find("</svg>"), std::string::npos);
  for (const char* label : {"TMX", "TMN", "SDMX", "SDMN", "PRCP", "SDRF", "SKRF", "PW/D", "PW/W", "DAYP", "WSPD"})
    EXPECT_NE(figure.find(std::string(">") + label + "</text>"), std::string::npos) << label;
  EXPECT_NE(figure.find("<circle"), std::string::npos);
  EXPECT_NE(figure.find("obs.csv"), std::string::npos);
}

// Each pair of runs differs only in the form of the command and in the output names. The files are
// compared in full, so an output that contained its own file name would break the equality.
TEST(StatsCommandLine, SubcommandsAndTheirShortFormsDoTheSame) {
  RunDirectory dir("stats-forms");
  std::vector<std::string> lines = {"date,precipitation,temp_max,temp_min,wind"};
  for (int d = 1; d <= 20; ++d)
    lines.push_back("2003-02-" + std::string(d < 10 ? "0" : "") + std::to_string(d) + "," + (d % 3 == 0 ? "4" : "0") +
                    ",8,1,2");
  dir.write("feb.csv", lines);
  const std::string input = (dir.path() / "feb.csv").string();
  auto file = [&](const char* name) { return (dir.path() / name).string(); };

  ToolRun derived = run({"derive", "--stats", file("A.DAT"), "--wind", file("A.WND"), input});
  ToolRun plain = run({"--stats", file("B.DAT"), "--wind", file("B.WND"), input});
  ASSERT_EQ(derived.status, 0) << derived.err;
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(dir.read("A.DAT"), dir.read("B.DAT"));
  EXPECT_EQ(dir.read("A.WND"), dir.read("B.WND"));

  ToolRun compared = run({"compare", input, input, "--csv", file("a.csv"), "--svg", file("a.svg")});
  ToolRun alias = run({"--compare", input, input, "--csv", file("b.csv"), "--svg", file("b.svg")});
  ASSERT_EQ(compared.status, 0) << compared.err;
  ASSERT_EQ(alias.status, 0) << alias.err;
  EXPECT_EQ(dir.read("a.csv"), dir.read("b.csv"));
  EXPECT_EQ(dir.read("a.svg"), dir.read("b.svg"));
  // The series is compared with itself, so the two columns agree and the difference is zero.
  EXPECT_NE(dir.read("a.csv").find("TMX,FEB,8.0000,8.0000,0.0000"), std::string::npos);
}

// The input has no wind column at all, which is a different case from a column with too few
// values. One message for the file replaces the warnings by month, and the second search makes
// sure that those do not appear as well.
TEST(StatsCommandLine, WithoutWindTheWindFileGetsTheDefaultAndAWarning) {
  RunDirectory dir("stats-no-wind");
  std::vector<std::string> lines = {"date,precipitation,temp_max,temp_min"};
  for (int d = 1; d <= 28; ++d)
    lines.push_back("2003-02-" + std::string(d < 10 ? "0" : "") + std::to_string(d) + ",0,8,1");
  dir.write("feb.csv", lines);
  ToolRun r = run({"derive", "--stats", (dir.path() / "S.DAT").string(), "--wind", (dir.path() / "W.DAT").string(),
                   (dir.path() / "feb.csv").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("feb.csv: no wind speeds; every month gets 3 m/s, a placeholder"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("wind speeds (fewer than"), std::string::npos) << r.err;
  std::vector<std::string> wind = dir.lines("W.DAT");
  ASSERT_GE(wind.size(), 3u);
  EXPECT_EQ(wind[2], "  3.00  3.00  3.00  3.00  3.00  3.00  3.00  3.00  3.00  3.00  3.00  3.00");
}

}  // namespace
}  // namespace kova::stats

namespace kova::stats {
namespace {

// The help subcommand must print exactly what the --help option prints, both alone and for a named
// subcommand. An unknown name is a usage error whose text goes to standard error only.
TEST(StatsCommandLine, VersionAndHelpSubcommand) {
  ToolRun version = runTool({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("kova-stats, companion of KOVA v.", 0), 0u) << version.out;
  ToolRun help = runTool({"help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, runTool({"--help"}).out);
  ToolRun one = runTool({"help", "export"});
  EXPECT_EQ(one.status, 0);
  EXPECT_EQ(one.out, runTool({"export", "--help"}).out);
  ToolRun unknown = runTool({"help", "exprt"});
  EXPECT_EQ(unknown.status, kExitUsageError);
  // The names are searched for as one string, so adding, renaming or reordering a subcommand means
  // changing this line too.
  EXPECT_NE(unknown.err.find("one of: derive compare compare-network init init-network scenario export ensemble"), std::string::npos) << unknown.err;
  EXPECT_EQ(unknown.out, "");
}

// As kova: 2 for bad input and command lines, 1 for what the system would
// not do, with its reason.
TEST(StatsCommandLine, StatusesFollowKova) {
  RunDirectory dir("stats-statuses");
  std::vector<std::string> lines = {"date,precipitation,temp_max,temp_min"};
  for (int d = 1; d <= 28; ++d) lines.push_back("2003-02-" + std::string(d < 10 ? "0" : "") + std::to_string(d) + ",0,8,1");
  dir.write("feb.csv", lines);
  dir.write("bad.csv", {"date,precipitation,temp_max,temp_min", "2003-02-01,x,8,1"});
  const std::string feb = (dir.path() / "feb.csv").string();
  // The expected statuses are written as numbers, not as the kExit constants, so a changed
  // constant is caught here. The last two cases have good input and fail only at the output path:
  // a directory that does not exist, and a path that is itself a directory.
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string message;
  } cases[] = {
      {{"derive", (dir.path() / "bad.csv").string()}, 2, "bad.csv, line 2: column 'precipitation' holds 'x'"},
      {{"derive", (dir.path() / "absent.csv").string()}, 2, "absent.csv: no such file"},
      {{"derive", "--bogus", feb}, 2, "unknown option --bogus"},
      {{"derive", feb, "--stats", (dir.path() / "no-dir" / "S.DAT").string()}, 1,
       "S.DAT: cannot create file (No such file or directory)"},
      {{"derive", feb, "--stats", dir.path().string()}, 1, ": cannot create file (Is a directory)"},
  };
  for (const Case& c : cases) {
    ToolRun r = runTool(c.arguments);
    EXPECT_EQ(r.status, c.status) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

// Writing to a pipe that nobody reads raises SIGPIPE, which ends a process by default. The test
// therefore asserts an ordinary exit first; only then is the status an exit code and not a signal
// number.
TEST(StatsProcess, ClosedPipeOnStandardOutputIsAWriteFailure) {
  RunDirectory dir("stats-pipe");
  ProcessOptions options;
  options.closedPipeOutput = true;
  ProcessRun r = runStatsProcess({"--help"}, options);
  ASSERT_TRUE(r.exited) << "ended by signal " << r.status;
  EXPECT_EQ(r.status, kExitSystemFailure);
  EXPECT_EQ(r.err, "kova-stats: standard output: cannot write (Broken pipe)\n");
}

// Exceeding a file size limit raises SIGXFSZ, which also ends a process by default; the program
// has to exit with a message instead. Afterwards only the input may remain, so neither a partial
// S.DAT nor a W.DAT is allowed.
TEST(StatsProcess, FileSizeLimitStopsWithAMessageAndLeavesNoFile) {
  RunDirectory dir("stats-fsize");
  std::vector<std::string> lines = {"date,precipitation,temp_max,temp_min"};
  for (int d = 1; d <= 28; ++d) lines.push_back("2003-02-" + std::string(d < 10 ? "0" : "") + std::to_string(d) + ",0,8,1");
  dir.write("feb.csv", lines);
  ProcessOptions options;
  options.fileSizeLimit = 200;  // the statistics file is larger
  ProcessRun r = runStatsProcess({"derive", (dir.path() / "feb.csv").string(), "--stats",
                                  (dir.path() / "S.DAT").string(), "--wind", (dir.path() / "W.DAT").string()},
                                 options);
  ASSERT_TRUE(r.exited) << "ended by signal " << r.status;
  EXPECT_EQ(r.status, kExitSystemFailure);
  EXPECT_NE(r.err.find("S.DAT: cannot write file (File too large)"), std::string::npos) << r.err;
  EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"feb.csv"}));
}

#if !defined(KOVA_SANITIZED_BUILD)
// 9000 years are about 3.3 million days, and 24 MB leaves fewer than 8 bytes for each, so the
// calibration cannot hold its simulated days. The failure comes in the middle of init, and the
// output directory must not exist afterwards.
TEST(StatsProcess, RunningOutOfMemoryIsAMessageNotAnAbort) {
  RunDirectory dir("stats-memory");
  std::vector<std::string> lines = {"date,precipitation,temp_max,temp_min,wind"};
  for (int m = 1; m <= 12; ++m)
    for (int d = 1; d <= 28; ++d)
      lines.push_back("2003-" + std::string(m < 10 ? "0" : "") + std::to_string(m) + "-" +
                      std::string(d < 10 ? "0" : "") + std::to_string(d) + "," + (d % 3 == 0 ? "4" : "0") + ",8,1,2");
  dir.write("obs.csv", lines);
  ProcessOptions options;
  options.memoryHeadroom = 24L << 20;  // far less than 9000 simulated years take
  ProcessRun r = runStatsProcess({"init", (dir.path() / "out").string(), "--observed", (dir.path() / "obs.csv").string(),
                                  "--name", "X", "--latitude", "45", "--longitude", "7", "--elevation", "100",
                                  "--years", "10", "--calibration-years", "9000"},
                                 options);
  ASSERT_TRUE(r.exited) << "ended by signal " << r.status;
  EXPECT_EQ(r.status, kExitSystemFailure);
  // The search starts 40 characters before the end, which passes over earlier messages; the
  // comparison then runs to the end of the text, so the out of memory line must be the last one.
  EXPECT_EQ(r.err.substr(r.err.find("kova-stats: ", r.err.size() - 40)), "kova-stats: out of memory\n") << r.err;
  EXPECT_FALSE(dir.exists("out"));
}
#endif

}  // namespace
}  // namespace kova::stats
