#include "tools/stats/ensemble.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

#include "generator/random_streams.h"
#include "support/run_directory.h"
#include "tools/stats/command_line.h"
#include "tools/stats/daily_output.h"
#include "stats/tool_run.h"

namespace kova::stats {
namespace {

using kova::testing::RunDirectory;

const std::string kSeattle = KOVA_EXAMPLES_DIR "/seattle-uncalibrated";

ToolRun stats(const std::vector<std::string>& arguments) { return runTool(arguments); }

// The warm-up positions found the slow way: walk the master stream and note
// where it passes the seeds kova's own warm-up gives streams 1 to 9.
TEST(EnsemblePositions, AgreeWithTheWarmUpOfTheRandomStreams) {
  for (int cycles : {1, 7, 500, 9999}) {
    RandomStreams streams;
    streams.seedStreams();
    streams.warmUpStreams(cycles);
    const std::vector<std::int64_t> positions = warmUpPositions(cycles);
    ASSERT_EQ(positions.size(), 9u);
    RandomStreams fresh;
    fresh.seedStreams();
    std::int32_t state = fresh.seed(RandomStreams::kMasterStream);
    std::int64_t position = 0;
    for (int m = 1; m <= 9; ++m) {
      while (position < positions[static_cast<size_t>(m - 1)]) {
        RandomStreams::advance(state);
        ++position;
      }
      EXPECT_EQ(state, streams.seed(m)) << "cycles " << cycles << " stream " << m;
    }
  }
}

TEST(EnsemblePositions, DrawsPerDayFollowTheSlotRoles) {
  EXPECT_EQ(drawsPerDay(RandomStreams::kResidualSlot, false), 3);
  EXPECT_EQ(drawsPerDay(RandomStreams::kResidualSlot, true), 9);
  EXPECT_EQ(drawsPerDay(RandomStreams::kWetDrySlot, false), 1);
  EXPECT_EQ(drawsPerDay(6, false), 0);
  // Six streams draw; the residual stream three times as many as the others.
  const auto ranges = drawnRanges(9999, 10, false);
  ASSERT_EQ(ranges.size(), 6u);
  std::vector<std::int64_t> lengths;
  for (const auto& r : ranges) lengths.push_back(r.second - r.first + 1);
  std::sort(lengths.begin(), lengths.end());
  EXPECT_EQ(lengths.front(), 3660);
  EXPECT_EQ(lengths.back(), 3 * 3660);
}

TEST(EnsembleCycles, MembersShareNoDrawAndLongRunsLeaveRoomForFew) {
  for (int years : {10, 100}) {
    const std::vector<int> cycles = nonOverlappingCycles(5, years, false);
    ASSERT_EQ(cycles.size(), 5u);
    for (size_t i = 0; i < cycles.size(); ++i)
      for (size_t j = 0; j < i; ++j)
        for (const auto& a : drawnRanges(cycles[i], years, false))
          for (const auto& b : drawnRanges(cycles[j], years, false))
            EXPECT_TRUE(a.second < b.first || b.second < a.first)
                << "cycles " << cycles[i] << " and " << cycles[j] << ", " << years << " years";
  }
  EXPECT_LT(nonOverlappingCycles(99, 100, false).size(), 20u);
  EXPECT_GT(nonOverlappingCycles(99, 10, false).size(), nonOverlappingCycles(99, 100, false).size());
}

std::vector<double> annualPrecipitation(const RunDirectory& dir, const std::string& run) {
  const DailyOutput d = readDailyOutput((dir.path() / (run + ".DLY")).string());
  std::map<int, double> totals;
  const auto& p = d.column(DailyColumn::kPrecipitation);
  for (size_t k = 0; k < d.dates.size(); ++k) totals[d.dates[k].year] += static_cast<double>(p[k].value_or(0.0f));
  std::vector<double> out;
  for (const auto& [year, total] : totals) out.push_back(total);
  return out;
}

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

TEST(EnsembleCommand, MembersDifferOnlyInCyclesAndTheirAnnualTotalsAreUncorrelated) {
  constexpr int kMembers = 5;
  RunDirectory dir("ensemble-seattle");
  dir.copyFrom(kSeattle);  // 100 years
  const std::vector<std::string> site = dir.lines("SEATTLE.SIT");
  ToolRun r = stats({"ensemble", dir.path().string(), "--members", std::to_string(kMembers)});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(dir.lines("KOVARUN.DAT"),
            (std::vector<std::string>{"'SEATTLE01' 2 1 1", "'SEATTLE02' 3 1 1", "'SEATTLE03' 4 1 1",
                                      "'SEATTLE04' 5 1 1", "'SEATTLE05' 6 1 1", "'END' 0 0 0"}));
  EXPECT_EQ(dir.lines("SITES.LST").back(), "6 SEATTLE05.SIT");
  for (int k = 1; k <= kMembers; ++k) {
    const std::vector<std::string> member = dir.lines("SEATTLE0" + std::to_string(k) + ".SIT");
    ASSERT_EQ(member.size(), site.size());
    for (size_t l = 0; l < site.size(); ++l) {
      if (l != 3) {
        EXPECT_EQ(member[l], site[l]);
        continue;
      }
      EXPECT_EQ(member[l].substr(0, 24), site[l].substr(0, 24));
      EXPECT_EQ(member[l].substr(28), site[l].substr(28));
      EXPECT_GT(std::stoi(member[l].substr(24, 4)), 0);
    }
  }
  RunDirectory::Result run = dir.run();
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;

  std::vector<std::vector<double>> totals;
  for (int k = 1; k <= kMembers; ++k) totals.push_back(annualPrecipitation(dir, "SEATTLE0" + std::to_string(k)));
  // With 100 years the sampling error of a correlation of independent
  // series is about 0.1; four of them is a bound that independent members
  // break once in a few thousand pairs.
  double sum = 0;
  int pairs = 0;
  for (int i = 0; i < kMembers; ++i)
    for (int j = 0; j < i; ++j) {
      const double c = correlation(totals[static_cast<size_t>(i)], totals[static_cast<size_t>(j)]);
      EXPECT_LT(std::fabs(c), 0.4) << "members " << i + 1 << " and " << j + 1;
      sum += c;
      ++pairs;
    }
  EXPECT_LT(std::fabs(sum / pairs), 0.2);

  // Runs with the same cycles draw the same numbers: the same station gives
  // the same annual totals, correlation 1.
  RunDirectory twins("ensemble-twins");
  twins.copyFrom(kSeattle);
  twins.write("KOVARUN.DAT", {"'A' 1 1 1", "'B' 1 1 1", "'STOP' 0 0 0"});
  ASSERT_EQ(twins.run().exitStatus, 0);
  EXPECT_NEAR(correlation(annualPrecipitation(twins, "A"), annualPrecipitation(twins, "B")), 1.0, 1e-12);
}

TEST(EnsembleCommand, TooManyMembersSaysHowManyFit) {
  RunDirectory dir("ensemble-many");
  dir.copyFrom(kSeattle);
  const std::string before = dir.read("KOVARUN.DAT");
  ToolRun r = stats({"ensemble", dir.path().string(), "--members", "60"});
  EXPECT_EQ(r.status, kExitInputError);
  EXPECT_NE(r.err.find("members of 100-year runs fit without sharing random numbers"), std::string::npos) << r.err;
  EXPECT_EQ(dir.read("KOVARUN.DAT"), before);
  EXPECT_FALSE(dir.exists("SEATTLE01.SIT"));
}

TEST(EnsembleCommand, PicksTheNamedRunAndKeepsTheOthers) {
  RunDirectory dir("ensemble-named");
  dir.copyFrom(kSeattle);
  dir.write("KOVARUN.DAT", {"'FIRST' 1 1 1", "'SECOND' 1 1 -1", "'STOP' 0 0 0"});
  ToolRun r = stats({"ensemble", dir.path().string(), "--members", "2", "--run", "SECOND"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(dir.lines("KOVARUN.DAT"), (std::vector<std::string>{"'FIRST' 1 1 1", "'SECOND01' 2 1 -1",
                                                                 "'SECOND02' 3 1 -1", "'END' 0 0 0"}));
  ToolRun missing = stats({"ensemble", dir.path().string(), "--members", "2", "--run", "THIRD"});
  EXPECT_EQ(missing.status, kExitInputError);
  EXPECT_NE(missing.err.find("no run named THIRD"), std::string::npos) << missing.err;
}

TEST(EnsembleCommand, InitWritesTheMembersToo) {
  RunDirectory dir("ensemble-init");
  dir.write("obs.csv", {"date,precipitation,temp_max,temp_min,wind", "2003-01-01,1.0,5.0,1.0,2.0",
                        "2003-01-02,0.0,6.0,2.0,2.5", "2003-01-03,3.0,4.0,0.0,3.0"});
  const std::string station = (dir.path() / "station").string();
  ToolRun r = stats({"init", station, "--observed", (dir.path() / "obs.csv").string(), "--name", "TEST",
                     "--latitude", "41", "--longitude", "-73", "--elevation", "10", "--years", "5",
                     "--no-calibrate", "--members", "3", "--run", "FARM"});
  ASSERT_EQ(r.status, 0) << r.err;
  RunDirectory run("ensemble-init-run");
  run.copyFrom(station);
  EXPECT_EQ(run.lines("KOVARUN.DAT"),
            (std::vector<std::string>{"'FARM01' 2 1 1", "'FARM02' 3 1 1", "'FARM03' 4 1 1", "'END' 0 0 0"}));
  ASSERT_EQ(run.run().exitStatus, 0);
  EXPECT_TRUE(run.exists("FARM03.DLY"));
  EXPECT_NE(run.read("FARM01.DLY"), run.read("FARM02.DLY"));
  ToolRun many = stats({"init", (dir.path() / "other").string(), "--observed", (dir.path() / "obs.csv").string(),
                        "--name", "TEST", "--latitude", "41", "--longitude", "-73", "--elevation", "10", "--years",
                        "300", "--no-calibrate", "--members", "2"});
  EXPECT_EQ(many.status, kExitUsageError);
  EXPECT_NE(many.err.find("at most 1 member of 300-year runs"), std::string::npos) << many.err;
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "other"));
}

TEST(EnsembleCommand, UsageMistakes) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"ensemble", "dir"}, "ensemble needs --members N"},
      {{"ensemble", "--members", "3"}, "ensemble needs one working directory"},
      {{"ensemble", "dir", "--members", "0"}, "--members takes a whole number of at least 1"},
      {{"ensemble", "dir", "--members", "100"}, "--members must be at most 99"},
  };
  for (const auto& [arguments, expected] : cases) {
    ToolRun r = stats(arguments);
    EXPECT_EQ(r.status, kExitUsageError) << expected;
    EXPECT_NE(r.err.find(expected), std::string::npos) << r.err;
  }
  ToolRun missing = stats({"ensemble", "/nonexistent-dir", "--members", "2"});
  EXPECT_EQ(missing.status, kExitInputError);
  EXPECT_NE(missing.err.find("KOVAFILE.DAT: no such file"), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace kova::stats
