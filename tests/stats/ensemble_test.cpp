/*
 * Checks how the ensemble command turns one run into many realizations. The first tests call the
 * naming and capacity rules directly. The others work on a copy of the Seattle example or a
 * station made by init, run the tool and read the rewritten KOVARUN.DAT; several then start kova
 * on it, and one correlates annual rainfall between members. Refusals are checked for status,
 * message and an unchanged control file.
 */
#include "tools/stats/simulation/ensemble.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <sstream>

#include "support/run_directory.h"
#include "tools/stats/commands/command_line.h"
#include "tools/stats/series/daily_output.h"
#include "stats/tool_run.h"

namespace kova::stats {
namespace {

using kova::testing::RunDirectory;

// The macro has to expand to a string literal, since it is joined to the path by literal
// concatenation.
const std::string kSeattle = KOVA_EXAMPLES_DIR "/seattle-uncalibrated";

ToolRun stats(const std::vector<std::string>& arguments) { return runTool(arguments); }

// The Seattle example with `years` years on line 4 of its site file (and
// `cycles` generator cycles).
void seattleWithYears(const RunDirectory& dir, int years, int cycles = 0) {
  dir.copyFrom(kSeattle);
  std::vector<std::string> site = dir.lines("SEATTLE.SIT");
  char line[40];
  // The line is read by column: years in 1-4, then the start year 2012, and cycles in 25-28, the
  // columns a refusal below cites. The %4d fields keep the rest in place for numbers of up to four
  // digits.
  std::snprintf(line, sizeof line, "%4d2012   1   1   0   0%4d   0", years, cycles);
  site[3] = line;
  dir.write("SEATTLE.SIT", site);
}

TEST(EnsembleMembers, RunNamesKeepTheirNumbersWithinTwentyCharacters) {
  struct Case {
    std::string run;
    std::int64_t k, n;
    std::string expected;
  };
  // The number has at least four digits and as many as the member count needs: of 5 members the
  // first is 0001, of 1048576 the member 12345 is 0012345. Where name and number pass twenty
  // characters the name is cut, here to 13 letters beside seven digits.
  const Case cases[] = {
      {"SEATTLE", 1, 5, "SEATTLE0001"},
      {"SEATTLE", 1000, 1000, "SEATTLE1000"},
      {"ABCDEFGHIJKLMNOPQRST", 7, 20, "ABCDEFGHIJKLMNOP0007"},
      {"ABCDEFGHIJKLMNOPQRST", 12345, 1048576, "ABCDEFGHIJKLM0012345"},
      {"F", 3, 99999, "F00003"},
  };
  for (const Case& c : cases) EXPECT_EQ(memberRunName(c.run, c.k, c.n), c.expected) << c.run << " " << c.k;
  // Every member of a large ensemble of a long run name has a name of its own.
  std::set<std::string> names;
  // With 12000 members the number takes five digits, so 15 letters of the name remain. The set
  // drops duplicates, so its size shows whether two members share a name.
  for (std::int64_t k = 1; k <= 12000; ++k) {
    const std::string name = memberRunName("ABCDEFGHIJKLMNOPQRST", k, 12000);
    EXPECT_LE(name.size(), 20u);
    names.insert(name);
  }
  EXPECT_EQ(names.size(), 12000u);
}

TEST(EnsembleMembers, TheFamilyMustHoldTheMembersAndTheirYears) {
  // An empty string means that the family can hold the ensemble. The accepted cases include the
  // limits of both families, and each refused one exceeds a single limit, so members and years are
  // tested apart.
  EXPECT_EQ(ensembleProblem(1000, StreamFamily::kPcg32, 1000), "");
  EXPECT_EQ(ensembleProblem(1048576, StreamFamily::kPcg32, 9999), "");
  EXPECT_EQ(ensembleProblem(735, StreamFamily::kMinstd, 300), "");
  EXPECT_NE(ensembleProblem(1048577, StreamFamily::kPcg32, 1), "");
  EXPECT_NE(ensembleProblem(736, StreamFamily::kMinstd, 1).find("hold 735 realizations"), std::string::npos);
  EXPECT_NE(ensembleProblem(2, StreamFamily::kMinstd, 301).find("at most 300 years"), std::string::npos);
}

std::vector<double> annualPrecipitation(const RunDirectory& dir, const std::string& run) {
  const DailyOutput d = readDailyOutput((dir.path() / (run + ".DLY")).string());
  // An ordered map, so the totals come out by year and entry k of two members with the same years
  // means the same year. A day without a value counts as zero rain.
  std::map<int, double> totals;
  const auto& p = d.column(DailyColumn::kPrecipitation);
  for (size_t k = 0; k < d.dates.size(); ++k) totals[d.dates[k].year] += static_cast<double>(p[k].value_or(0.0f));
  std::vector<double> out;
  for (const auto& [year, total] : totals) out.push_back(total);
  return out;
}

// Pearson's coefficient. Both series must have the same length, and neither may be constant, or
// the division is 0/0.
double correlation(const std::vector<double>& a, const std::vector<double>& b) {
  const double n = static_cast<double>(a.size());
  double ma = 0, mb = 0;
  for (size_t k = 0; k < a.size(); ++k) ma += a[k] / n, mb += b[k] / n;
  double sab = 0, saa = 0, sbb = 0;
  for (size_t k = 0; k < a.size(); ++k) {
    sab += (a[k] - ma) * (b[k] - mb);
    saa += (a[k] - ma) * (a[k] - ma);
    sbb += (b[k] - mb) * (b[k] - mb);
  }
  return sab / std::sqrt(saa * sbb);
}

TEST(EnsembleCommand, MembersAreRealizationsOfTheRunAndTheirAnnualTotalsAreUncorrelated) {
  constexpr int kMembers = 5;
  RunDirectory dir("ensemble-seattle");
  dir.copyFrom(kSeattle);  // 100 years
  // Read before the command runs, to compare with the files afterwards.
  const std::string sites = dir.read("SITES.LST"), site = dir.read("SEATTLE.SIT");
  ToolRun r = stats({"ensemble", dir.path().string(), "--members", std::to_string(kMembers)});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("realizations 1 to 5 of the PCG32 streams, 100 years each"), std::string::npos) << r.out;
  // Each record keeps the three numbers of the original run and adds the realization and the
  // stream family. The list closes with an END record.
  EXPECT_EQ(dir.lines("KOVARUN.DAT"),
            (std::vector<std::string>{"'SEATTLE0001' 1 1 1 1 PCG32", "'SEATTLE0002' 1 1 1 2 PCG32",
                                      "'SEATTLE0003' 1 1 1 3 PCG32", "'SEATTLE0004' 1 1 1 4 PCG32",
                                      "'SEATTLE0005' 1 1 1 5 PCG32", "'END' 0 0 0"}));
  // No file of the station changes: the members are run records.
  EXPECT_EQ(dir.read("SITES.LST"), sites);
  EXPECT_EQ(dir.read("SEATTLE.SIT"), site);
  RunDirectory::Result run = dir.run();
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_NE(dir.read("SEATTLE0003.OUT").find("GENERATOR STREAMS OF REALIZATION       3 (PCG32)"), std::string::npos);

  std::vector<std::vector<double>> totals;
  for (int k = 1; k <= kMembers; ++k) totals.push_back(annualPrecipitation(dir, "SEATTLE000" + std::to_string(k)));
  // With 100 years the sampling error of a correlation of independent
  // series is about 0.1; four of them is a bound that independent members
  // break once in a few thousand pairs.
  double sum = 0;
  int pairs = 0;
  // Takes each pair once: five members make ten pairs.
  for (int i = 0; i < kMembers; ++i)
    for (int j = 0; j < i; ++j) {
      const double c = correlation(totals[static_cast<size_t>(i)], totals[static_cast<size_t>(j)]);
      EXPECT_LT(std::fabs(c), 0.4) << "members " << i + 1 << " and " << j + 1;
      sum += c;
      ++pairs;
    }
  // The mean over the pairs has a tighter bound, so a small correlation common to all members
  // shows even where each pair stays below 0.4.
  EXPECT_LT(std::fabs(sum / pairs), 0.2);

  // Runs of the same realization draw the same numbers: the same station
  // gives the same annual totals, correlation 1.
  RunDirectory twins("ensemble-twins");
  twins.copyFrom(kSeattle);
  // Two records ask for realization 4 under different names, so each writes its own files. Run A
  // is then compared with member 4 of the ensemble above, which shows that a realization does not
  // depend on its place in the list.
  twins.write("KOVARUN.DAT", {"'A' 1 1 1 4 PCG32", "'B' 1 1 1 4 PCG32", "'STOP' 0 0 0"});
  ASSERT_EQ(twins.run().exitStatus, 0);
  std::vector<std::string> a = twins.lines("A.DLY"), member = dir.lines("SEATTLE0004.DLY");
  ASSERT_EQ(a.size(), member.size());
  // Cutting both lines to 52 characters removes the run name, A in one and SEATTLE0004 in the
  // other, so that the rest of the files can be compared line by line.
  a[14].resize(52);  // the station trailer names the run
  member[14].resize(52);
  EXPECT_EQ(a, member);
  EXPECT_NEAR(correlation(annualPrecipitation(twins, "A"), annualPrecipitation(twins, "B")), 1.0, 1e-12);
}

TEST(EnsembleCommand, TheThousandMembersOfAThousandYearStationPassKovasCheck) {
  RunDirectory dir("ensemble-thousand");
  seattleWithYears(dir, 1000);
  ToolRun r = stats({"ensemble", dir.path().string(), "--members", "1000"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = dir.lines("KOVARUN.DAT");
  // One record for each member and the closing one.
  ASSERT_EQ(lines.size(), 1001u);
  EXPECT_EQ(lines[0], "'SEATTLE0001' 1 1 1 1 PCG32");
  EXPECT_EQ(lines[999], "'SEATTLE1000' 1 1 1 1000 PCG32");
  // The tool's output is put to kova's own reading of the control file, so both programs have to
  // agree on the form of a record.
  RunDirectory::Result check = dir.runWith({"--check"});
  EXPECT_EQ(check.exitStatus, 0) << check.standardError;
  EXPECT_NE(check.standardOutput.find("run 1000 'SEATTLE1000': site 1, statistics 1, wind 1, realization 1000 "
                                      "(PCG32 streams)"),
            std::string::npos);
  EXPECT_NE(check.standardOutput.find("checked 0 warning(s), 0 error(s)"), std::string::npos);
}

TEST(EnsembleCommand, BuiltInStreamsOnRequest) {
  RunDirectory dir("ensemble-minstd");
  seattleWithYears(dir, 300);
  // Asks for 735 members of 300 years, both limits of the family at once. The option is accepted
  // in mixed case, while the record carries the name in capitals.
  ToolRun r = stats({"ensemble", dir.path().string(), "--members", "735", "--streams", "MinStd"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = dir.lines("KOVARUN.DAT");
  ASSERT_EQ(lines.size(), 736u);
  EXPECT_EQ(lines[734], "'SEATTLE0735' 1 1 1 735 MINSTD");
}

// Every refusal leaves the run control file as it was.
TEST(EnsembleCommand, RefusalsSayWhyAndChangeNothing) {
  struct Case {
    int years, cycles;
    std::vector<std::string> options;
    int status;
    std::string expected;
    std::vector<std::string> runControl = {};  // empty: the example's
  };
  // A request beyond what a stream family holds is a usage error, even where the 301 years come
  // from the site file. Conflicts in the station's own files, and a run name they do not contain,
  // are input errors.
  const Case cases[] = {
      {100, 0, {"--members", "736", "--streams", "minstd"}, kExitUsageError,
       "--members 736: the MINSTD streams hold 735 realizations, not 736 (--streams pcg32 holds 1048576)"},
      {301, 0, {"--members", "2", "--streams", "minstd"}, kExitUsageError,
       "2 members of 301-year runs: a realization of the MINSTD streams carries at most 300 years, not 301"},
      {100, 0, {"--members", "1048577"}, kExitUsageError, "the PCG32 streams hold 1048576 realizations"},
      {100, 3, {"--members", "2"}, kExitInputError,
       "SEATTLE.SIT, line 4: the site file asks for 3 generator cycles (columns 25-28), which a realization "
       "replaces"},
      {0, 0, {"--members", "2"}, kExitInputError, "SEATTLE.SIT, line 4: the run simulates no year"},
      {100, 0, {"--members", "2", "--run", "THIRD"}, kExitInputError, "KOVARUN.DAT: no run named THIRD"},
      // Records of one name write one set of outputs: members of the first
      // record alone would be a part of that run, and the next record would
      // then write the run's files alone.
      {100, 0, {"--members", "2"}, kExitInputError,
       "KOVARUN.DAT: run SEATTLE goes on in record 2 under the same name",
       {"'SEATTLE' 1 1 1", "'SEATTLE' 1 1 1", "'STOP' 0 0 0"}},
      // A member named as another run would write that run's files.
      {100, 0, {"--members", "3", "--run", "SEATTLE"}, kExitInputError,
       "KOVARUN.DAT: member SEATTLE0002 of run SEATTLE would have the name of record 1",
       {"'SEATTLE0002' 1 1 1", "'SEATTLE' 1 1 1", "'STOP' 0 0 0"}},
  };
  for (const Case& c : cases) {
    RunDirectory dir("ensemble-refused");
    seattleWithYears(dir, c.years, c.cycles);
    if (!c.runControl.empty()) dir.write("KOVARUN.DAT", c.runControl);
    // Read after the case has put its own control file in place, so the comparison is with what
    // the command was given.
    const std::string before = dir.read("KOVARUN.DAT");
    std::vector<std::string> arguments = {"ensemble", dir.path().string()};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    ToolRun r = stats(arguments);
    EXPECT_EQ(r.status, c.status) << c.expected;
    EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
    EXPECT_EQ(dir.read("KOVARUN.DAT"), before) << c.expected;
  }
}

TEST(EnsembleCommand, PicksTheNamedRunAndKeepsTheOthers) {
  RunDirectory dir("ensemble-named");
  dir.copyFrom(kSeattle);
  dir.write("KOVARUN.DAT", {"'FIRST' 1 1 1", "'SECOND' 1 1 -1 / a comment", "'THIRD' 1 1 1 9 PCG32", "'STOP' 0 0 0"});
  ToolRun r = stats({"ensemble", dir.path().string(), "--members", "2", "--run", "SECOND"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The members take the place of SECOND and keep its three numbers, -1 included, but not the
  // comment after the slash. FIRST stays as it was, THIRD keeps its own realization 9, and the
  // closing record is written as END whatever word it had.
  EXPECT_EQ(dir.lines("KOVARUN.DAT"),
            (std::vector<std::string>{"'FIRST' 1 1 1", "'SECOND0001' 1 1 -1 1 PCG32", "'SECOND0002' 1 1 -1 2 PCG32",
                                      "'THIRD' 1 1 1 9 PCG32", "'END' 0 0 0"}));
}

TEST(EnsembleCommand, InitWritesTheMembersToo) {
  RunDirectory dir("ensemble-init");
  dir.write("obs.csv", {"date,precipitation,temp_max,temp_min,wind", "2003-01-01,1.0,5.0,1.0,2.0",
                        "2003-01-02,0.0,6.0,2.0,2.5", "2003-01-03,3.0,4.0,0.0,3.0"});
  const std::string station = (dir.path() / "station").string();
  // The station name and the run name are set apart: members are named after FARM, and TEST does
  // not appear in the control file.
  ToolRun r = stats({"init", station, "--observed", (dir.path() / "obs.csv").string(), "--name", "TEST",
                     "--latitude", "41", "--longitude", "-73", "--elevation", "10", "--years", "5",
                     "--no-calibrate", "--members", "3", "--run", "FARM", "--streams", "minstd"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Kova runs in a copy of the new station, so its output does not mix with the files init wrote.
  RunDirectory run("ensemble-init-run");
  run.copyFrom(station);
  EXPECT_EQ(run.lines("KOVARUN.DAT"), (std::vector<std::string>{"'FARM0001' 1 1 1 1 MINSTD", "'FARM0002' 1 1 1 2 MINSTD",
                                                                 "'FARM0003' 1 1 1 3 MINSTD", "'END' 0 0 0"}));
  const std::vector<std::string> sites = run.lines("SITES.LST");
  // Three members still share one site entry, as an ensemble adds run records and not stations.
  // The blank at the end of the compared text makes sure that the file name stops there.
  ASSERT_EQ(sites.size(), 1u);
  EXPECT_EQ(sites[0].substr(0, 14), "1 STATION.SIT ");
  ASSERT_EQ(run.run().exitStatus, 0);
  EXPECT_TRUE(run.exists("FARM0003.DLY"));
  EXPECT_NE(run.read("FARM0001.DLY"), run.read("FARM0002.DLY"));
}

TEST(EnsembleCommand, UsageMistakes) {
  // The directory dir is not created here, so a usage status also shows that option mistakes are
  // reported ahead of a missing directory.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"ensemble", "dir"}, "ensemble needs --members N"},
      {{"ensemble", "--members", "3"}, "ensemble needs one working directory"},
      {{"ensemble", "dir", "--members", "0"}, "--members takes a whole number of at least 1"},
      {{"ensemble", "dir", "--members", "2", "--streams", "lcg"}, "--streams takes pcg32 or minstd, not 'lcg'"},
      {{"ensemble", "dir", "--members", "1048577"}, "the PCG32 streams hold 1048576 realizations, not 1048577"},
  };
  for (const auto& [arguments, expected] : cases) {
    ToolRun r = stats(arguments);
    EXPECT_EQ(r.status, kExitUsageError) << expected;
    EXPECT_NE(r.err.find(expected), std::string::npos) << r.err;
  }
  // With valid options the missing directory is an input error, and the message names KOVAFILE.DAT
  // as the file that was not found.
  ToolRun missing = stats({"ensemble", "/nonexistent-dir", "--members", "2"});
  EXPECT_EQ(missing.status, kExitInputError);
  EXPECT_NE(missing.err.find("KOVAFILE.DAT: no such file"), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace kova::stats
