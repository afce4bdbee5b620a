#include "app/shard_plan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/run_directory.h"
#include "support/station_files.h"

namespace kova::testing {
namespace {

TEST(ShardSpec, ParsesKOfNAndRejectsEverythingElse) {
  struct Case {
    const char* text;
    int index, count;  // 0, 0: rejected
    const char* errorPart;
  };
  const Case cases[] = {
      {"1/1", 1, 1, ""},
      {"3/7", 3, 7, ""},
      {"7/7", 7, 7, ""},
      {"100000/100000", 100000, 100000, ""},
      {"0/3", 0, 0, "is not in 1-100000"},
      {"4/3", 0, 0, "above the shard count"},
      {"1/0", 0, 0, "is not in 1-100000"},
      {"1/100001", 0, 0, "is not in 1-100000"},
      {"-1/3", 0, 0, "is not in 1-100000"},
      {"3", 0, 0, "is not K/N"},
      {"", 0, 0, "is not K/N"},
      {"a/3", 0, 0, "not a whole number"},
      {"1/", 0, 0, "not a whole number"},
      {"/3", 0, 0, "not a whole number"},
      {"1/3x", 0, 0, "not a whole number"},
      {" 1/3", 0, 0, "not a whole number"},
      {"1/2/3", 0, 0, "not a whole number"},
      {"99999999999/3", 0, 0, "not a whole number"},
  };
  for (const Case& c : cases) {
    std::string error;
    std::optional<ShardSpec> parsed = parseShardSpec(c.text, error);
    if (c.index == 0) {
      EXPECT_FALSE(parsed) << c.text;
      EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.text << ": " << error;
    } else {
      ASSERT_TRUE(parsed) << c.text << ": " << error;
      EXPECT_EQ(parsed->index, c.index) << c.text;
      EXPECT_EQ(parsed->count, c.count) << c.text;
    }
  }
  std::string error;
  EXPECT_EQ(parseShardCount("8", error), 8);
  EXPECT_FALSE(parseShardCount("0", error));
  EXPECT_FALSE(parseShardCount("8/8", error));
}

std::vector<PlannedRun> runsOf(const std::vector<std::pair<std::string, bool>>& namesAndFollows) {
  std::vector<PlannedRun> runs;
  for (const auto& [name, follows] : namesAndFollows) {
    PlannedRun run;
    run.outputKey = outputKeyOf(name);
    run.followsPrevious = follows;
    run.days = 365;
    runs.push_back(run);
  }
  return runs;
}

TEST(ShardPlan, GroupsDependentRunsAndRunsSharingFiles) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, bool>> runs;  // output name, may use the previous run's file
    std::vector<int> groups;
  };
  const Case cases[] = {
      {"independent runs", {{"A", false}, {"B", false}, {"C", false}}, {0, 1, 2}},
      {"a chain of runs on the previous wind file", {{"A", false}, {"B", true}, {"C", true}, {"D", false}}, {0, 0, 0, 1}},
      {"the first run has no run before it", {{"A", true}, {"B", false}}, {0, 1}},
      {"consecutive runs continue one set of files", {{"A", false}, {"A", false}, {"B", false}}, {0, 0, 1}},
      {"a later run replaces an earlier run's files", {{"A", false}, {"B", false}, {"A", false}}, {0, 1, 0}},
      {"both rules together",
       {{"A", false}, {"B", true}, {"C", false}, {"D", false}, {"B", false}, {"E", true}},
       {0, 0, 1, 2, 0, 0}},
      {"a name shared by two chains joins them",
       {{"A", false}, {"B", true}, {"C", false}, {"D", true}, {"A", false}, {"F", false}},
       {0, 0, 1, 1, 0, 2}},
      {"groups are numbered by their first run", {{"X", false}, {"Y", false}, {"Z", false}, {"Y", false}, {"X", false}},
       {0, 1, 2, 1, 0}},
      // Names that differ as text but are one file as a path.
      {"./X is X", {{"X", false}, {"Y", false}, {"./X", false}}, {0, 1, 0}},
      {"d/../X is X", {{"d/../X", false}, {"Y", false}, {"X", false}, {"./d/../Y", false}}, {0, 1, 0, 1}},
      {"d/X is not X", {{"d/X", false}, {"X", false}, {"d//X", false}}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    std::vector<PlannedRun> runs = runsOf(c.runs);
    groupRuns(runs);
    std::vector<int> groups;
    for (const PlannedRun& run : runs) groups.push_back(run.group);
    EXPECT_EQ(groups, c.groups) << c.what;
  }
}

// A run that reads another run's output as measured weather goes with the
// runs that write it, whatever lies between them.
TEST(ShardPlan, ARunReadingARunsOutputGoesWithItsWriters) {
  std::vector<PlannedRun> runs = runsOf({{"A", false}, {"B", false}, {"C", false}, {"A", false}, {"D", false}});
  runs[2].readsOutputOf = outputKeyOf("A");
  runs[4].readsOutputOf = outputKeyOf("./B");
  groupRuns(runs);
  std::vector<int> groups;
  for (const PlannedRun& run : runs) groups.push_back(run.group);
  EXPECT_EQ(groups, (std::vector<int>{0, 1, 0, 0, 1}));
}

std::vector<PlannedRun> groupsOfDays(const std::vector<std::int64_t>& days) {
  std::vector<PlannedRun> runs;
  for (size_t i = 0; i < days.size(); ++i) {
    PlannedRun run;
    run.outputKey = outputKeyOf("R" + std::to_string(i));
    run.days = days[i];
    run.group = static_cast<int>(i);
    runs.push_back(run);
  }
  return runs;
}

std::map<int, std::int64_t> daysPerShard(const std::vector<PlannedRun>& runs) {
  std::map<int, std::int64_t> days;
  for (const PlannedRun& run : runs) days[run.shard] += run.days;
  return days;
}

TEST(ShardPlan, LargestGroupFirstToTheShardWithFewestDays) {
  std::vector<PlannedRun> runs = groupsOfDays({100, 3650, 1000, 1000, 2000, 10});
  assignShards(runs, 2);
  std::vector<int> shards;
  for (const PlannedRun& run : runs) shards.push_back(run.shard);
  // Each run weighs its days + 1. 3651 -> 1; 2001 -> 2; 1001 -> 2 (2001 < 3651);
  // the second 1001 -> 2 (3002 < 3651, the earlier group first); 101 -> 1; 11 -> 1.
  EXPECT_EQ(shards, (std::vector<int>{1, 1, 2, 2, 2, 1}));
  EXPECT_EQ(daysPerShard(runs), (std::map<int, std::int64_t>{{1, 3760}, {2, 4000}}));
}

TEST(ShardPlan, EqualGroupsSpreadEvenlyAndSurplusShardsStayEmpty) {
  std::vector<PlannedRun> equal = groupsOfDays(std::vector<std::int64_t>(32, 36524));
  assignShards(equal, 8);
  std::map<int, int> runsPerShard;
  for (const PlannedRun& run : equal) ++runsPerShard[run.shard];
  ASSERT_EQ(runsPerShard.size(), 8u);
  for (const auto& [shard, count] : runsPerShard) EXPECT_EQ(count, 4) << "shard " << shard;

  std::vector<PlannedRun> few = groupsOfDays({365, 730, 0});
  assignShards(few, 7);
  std::set<int> used;
  for (const PlannedRun& run : few) used.insert(run.shard);
  EXPECT_EQ(used, (std::set<int>{1, 2, 3}));  // one group each; shards 4 to 7 have none

  std::vector<PlannedRun> one = groupsOfDays({365, 730, 0});
  assignShards(one, 1);
  for (const PlannedRun& run : one) EXPECT_EQ(run.shard, 1);
}

TEST(ShardPlan, RunsOfOneGroupShareTheirShard) {
  std::vector<PlannedRun> runs = runsOf({{"A", false}, {"B", true}, {"C", false}, {"A", false}, {"D", false}});
  groupRuns(runs);
  assignShards(runs, 4);
  EXPECT_EQ(runs[0].shard, runs[1].shard);
  EXPECT_EQ(runs[0].shard, runs[3].shard);
  EXPECT_NE(runs[0].shard, runs[2].shard);
  EXPECT_NE(runs[2].shard, runs[4].shard);
  EXPECT_EQ(runs[0].shard, 1);  // the group of three runs is the largest
}

TEST(ShardPlan, SimulatedDaysWalkTheCalendarAsTheDailyLoopDoes) {
  struct Case {
    const char* what;
    RunParameters run;  // years, begin year, month, day, unused, code, cycles, ignore leap years
    std::int64_t days;
  };
  const Case cases[] = {
      {"one common year", {1, 1990, 1, 1, 0, 0, 0, 0}, 365},
      {"one leap year", {1, 1992, 1, 1, 0, 0, 0, 0}, 366},
      {"leap years ignored", {1, 1992, 1, 1, 0, 0, 0, 1}, 365},
      {"2000 is a leap year, 1900 is not", {1, 2000, 1, 1, 0, 0, 0, 0}, 366},
      {"1900", {1, 1900, 1, 1, 0, 0, 0, 0}, 365},
      {"from 15 March, the first year is short", {1, 1995, 3, 15, 0, 0, 0, 0}, 292},
      {"two years over a leap year", {2, 1999, 1, 1, 0, 0, 0, 0}, 731},
      {"from July over five years", {5, 1979, 7, 1, 0, 0, 0, 0}, 184 + 366 + 365 + 365 + 365},
      {"a start day beyond the year's end simulates nothing in the first year", {2, 1990, 12, 40, 0, 0, 0, 0}, 365},
      {"no years", {0, 1990, 1, 1, 0, 0, 0, 0}, 0},
      {"negative years", {-5, 1990, 1, 1, 0, 0, 0, 0}, 0},
      {"a month that stops the run", {1, 1990, 13, 1, 0, 0, 0, 0}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(simulatedDays(c.run), c.days) << c.what;
}

// Plans in `dir` as the working directory.
ShardPlan planIn(const RunDirectory& dir, int shards) {
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  ShardPlan plan = planShards(shards);
  std::filesystem::current_path(previous);
  return plan;
}

std::vector<bool> followsOf(const ShardPlan& plan) {
  std::vector<bool> follows;
  for (const PlannedRun& run : plan.runs) follows.push_back(run.followsPrevious);
  return follows;
}

TEST(ShardPlanFiles, FindsTheRunsThatMayUseThePreviousRunsFiles) {
  RunDirectory dir("plan-follows");
  writeStation(dir, {2, 1990, 1, 1});
  // Site 2 is far away: its distance to every entry exceeds the no-station
  // distance, so a nearest search chooses nothing.
  dir.write("SITES.LST", {"1 SITE1.DAT", "2 FAR.DAT", "3 NOFILE.DAT"});
  dir.write("FAR.DAT", {"T1", "T2", "T3", "   11990   1   1   0   0   0   0", "  1.0E11  -93.00"});
  dir.write("KOVARUN.DAT", {
                               "'A' 1 1 1",   // by number
                               "'B' 1 0 0",   // nearest searches that choose the one entry
                               "'C' 1 1 -1",  // the previous wind file
                               "'D' 2 1 1",   // by number, far away
                               "'E' 2 0 1",   // nearest statistics, chooses nothing
                               "'F' 2 1 0",   // nearest wind, chooses nothing
                               "'G' 9 1 1",   // site not in its list: the run stops
                               "'H' 3 1 1",   // site file missing: the run stops
                               "'I' 1 1 1",
                               "'Z' 0 0 0",
                           });
  ShardPlan plan = planIn(dir, 3);
  EXPECT_TRUE(plan.terminated);
  EXPECT_EQ(followsOf(plan), (std::vector<bool>{false, false, true, false, true, true, true, true, false}));
  ASSERT_EQ(plan.runs.size(), 9u);
  EXPECT_EQ(plan.runs[0].days, 730);
  EXPECT_EQ(plan.runs[3].days, 365);
  EXPECT_EQ(plan.runs[6].days, 0);
  EXPECT_FALSE(dir.exists("NOFILE.DAT"));  // planning creates nothing
}

TEST(ShardPlanFiles, FindsTheRunOutputsARunReadsAsMeasuredWeather) {
  RunDirectory dir("plan-measured");
  writeStation(dir, {1, 1990, 1, 1});
  dir.write("SITES.LST", {"1 SITE1.DAT", "2 OBS.DAT"});
  dir.write("OBS.DAT", {"T1", "T2", "T3", "   11990   1   1   0   1   0   0", "   45.00  -93.00", "./A.DLY"});
  dir.write("KOVARUN.DAT", {"'A' 1 1 1", "'B' 1 1 1", "'C' 2 1 1", "'Z' 0 0 0"});
  ShardPlan plan = planIn(dir, 3);
  ASSERT_EQ(plan.runs.size(), 3u);
  EXPECT_EQ(plan.runs[2].readsOutputOf, outputKeyOf("A"));
  EXPECT_EQ(plan.runs[0].readsOutputOf, 0u);
  EXPECT_EQ(plan.runs[2].group, plan.runs[0].group);
  EXPECT_NE(plan.runs[1].group, plan.runs[0].group);
}

TEST(ShardPlanFiles, AListWithoutCoordinatesOrMissingGivesNoNearestStation) {
  RunDirectory dir("plan-lists");
  writeStation(dir, {});
  dir.write("WIND.LST", {"1 WIND1.DAT"});  // a nearest search reads four values and runs out
  dir.write("KOVAFILE.DAT", {"SITELIST  SITES.LST", "STATLIST  NOSTATS.LST", "WINDLIST  WIND.LST"});
  dir.write("KOVARUN.DAT", {"'A' 1 1 1", "'B' 1 1 0", "'C' 1 0 1", "'Z' 0 0 0"});
  ShardPlan plan = planIn(dir, 2);
  EXPECT_EQ(followsOf(plan), (std::vector<bool>{false, true, true}));
  EXPECT_FALSE(dir.exists("NOSTATS.LST"));
}

TEST(ShardPlanFiles, NamesRecordsAsTheRunLoopReadsThem) {
  RunDirectory dir("plan-names");
  writeStation(dir, {});
  // A slash keeps the previous numbers; an empty first value keeps the name.
  dir.write("KOVARUN.DAT", {"'AB  ' 1 1 1", "' AB' 1 /", ", 1 1 1", "'A B' 1 1 -1", "'Z' 0 0 0"});
  ShardPlan plan = planIn(dir, 4);
  ASSERT_EQ(plan.runs.size(), 4u);
  EXPECT_EQ(plan.runs[0].outputKey, outputKeyOf("AB"));
  EXPECT_EQ(plan.runs[1].outputKey, outputKeyOf("AB"));
  EXPECT_EQ(plan.runs[2].outputKey, outputKeyOf("AB"));
  EXPECT_EQ(plan.runs[3].outputKey, outputKeyOf("A B"));
  for (const PlannedRun& run : plan.runs) EXPECT_EQ(run.group, 0);
}

TEST(ShardPlanFiles, AnUnfinishedRunControlFileIsPlannedUpToItsFailure) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;  // empty: no run control file
    size_t runs;
  };
  const Case cases[] = {
      {"no run control file", {}, 0},
      {"ends without the terminating record", {"'A' 1 1 1", "'B' 1 1 1"}, 2},
      {"a record that is not a number", {"'A' 1 1 1", "'B' X 1 1", "'Z' 0 0 0"}, 1},
  };
  for (const Case& c : cases) {
    RunDirectory dir("plan-unfinished");
    writeStation(dir, {});
    if (!c.lines.empty()) dir.write("KOVARUN.DAT", c.lines);
    ShardPlan plan = planIn(dir, 2);
    EXPECT_FALSE(plan.terminated) << c.what;
    EXPECT_EQ(plan.runs.size(), c.runs) << c.what;
    EXPECT_EQ(dir.exists("KOVARUN.DAT"), !c.lines.empty()) << c.what;
  }
}

TEST(ShardPlanFiles, ListingShowsEveryRunsShard) {
  RunDirectory dir("plan-listing");
  writeStation(dir, {1, 1990, 1, 1});
  dir.write("KOVARUN.DAT", {"'A' 1 1 1", "'B' 1 1 -1", "'C D' 1 1 1", "'Z' 0 0 0"});
  RunDirectory::Result listing = dir.runWith({"--shards", "2", "--list"});
  EXPECT_EQ(listing.exitStatus, 0) << listing.standardError;
  EXPECT_EQ(listing.standardOutput,
            "   RUN  SHARD  GROUP         DAYS  NAME\n"
            "     1      1      1          365  A\n"
            "     2      1      1          365  B\n"
            "     3      2      2          365  C D\n");
}

// A listing of a run control file a run would stop on is no success.
TEST(ShardPlanFiles, ListingOfARunControlFileThatStopsARunExitsTwo) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;  // empty: no run control file
    std::string standardError;
  };
  const Case cases[] = {
      {"no run control file", {}, "kova: KOVARUN.DAT: cannot open: No such file or directory\n"},
      {"no terminating record", {"'A' 1 1 1"},
       "kova: KOVARUN.DAT has no readable terminating record after run 1; a run stops there\n"},
  };
  for (const Case& c : cases) {
    RunDirectory dir("plan-listing-fails");
    writeStation(dir, {1, 1990, 1, 1});
    if (!c.lines.empty()) dir.write("KOVARUN.DAT", c.lines);
    RunDirectory::Result listing = dir.runWith({"--shards", "2", "--list"});
    EXPECT_EQ(listing.exitStatus, 2) << c.what;
    EXPECT_EQ(listing.standardError, c.standardError) << c.what;
  }
  RunDirectory empty("plan-listing-empty");
  RunDirectory::Result listing = empty.runWith({"--shards", "2", "--list"});
  EXPECT_EQ(listing.exitStatus, 2);
  EXPECT_EQ(listing.standardError, "kova: KOVARUN.DAT: cannot open: No such file or directory\n");
  EXPECT_EQ(listing.standardOutput, "");
}

}  // namespace
}  // namespace kova::testing
