#include "tools/stats/simulation/station_simulation.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/run_directory.h"

namespace kova::stats {
namespace {

using kova::testing::RunDirectory;

// The in-memory simulation must give kova's own days: run kova on the
// Seattle example (shortened) and compare its daily output day by day, on
// the streams of a run without a realization and on realizations of both
// families (the calibration's among them).
TEST(StationSimulation, GivesTheDaysOfKovasDailyOutput) {
  const struct {
    const char* record;  // what follows the wind number
    Realization realization;
  } cases[] = {
      {"", {}},
      {" 5 MINSTD", {5, StreamFamily::kMinstd}},
      {" 1048576 PCG32", {1048576, StreamFamily::kPcg32}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    RunDirectory dir("simulation-equals-kova");
    dir.copyFrom(std::filesystem::path(KOVA_EXAMPLES_DIR) / "seattle-uncalibrated");
    std::vector<std::string> site = dir.lines("SEATTLE.SIT");
    ASSERT_GE(site.size(), 5u);
    // 12 years from 1 March 2012 (each year runs to 31 December).
    site[3] = "  122012   3   1   0   0   0   0";
    dir.write("SEATTLE.SIT", site);
    dir.write("KOVARUN.DAT", {std::string("'SEATTLE' 1 1 1") + c.record, "'END' 0 0 0"});
    RunDirectory::Result result = dir.run();
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    ObservedSeries kova = readObservedSeries((dir.path() / "SEATTLE.DLY").string(), InputFormat::kDailyFixed);

    const std::string at = dir.path().string() + "/";
    ObservedSeries simulated =
        simulateStation({at + "SEATTLE.SIT", at + "SEATTLE.STA", at + "SEATTLE.WND"}, 12, c.realization);
    ASSERT_EQ(simulated.days.size(), kova.days.size());
    EXPECT_EQ(simulated.days.front().date, (Date{2012, 3, 1}));
    EXPECT_EQ(simulated.days.back().date, (Date{2023, 12, 31}));
    int wetDays = 0;
    for (size_t i = 0; i < kova.days.size(); ++i) {
      const ObservedDay& a = simulated.days[i];
      const ObservedDay& b = kova.days[i];
      ASSERT_EQ(a.date, b.date) << i;
      // The daily file holds two decimals (one on the trailer record).
      const float tolerance = i == 14 ? 0.051f : 0.0051f;
      ASSERT_NEAR(*a.precipitation, b.precipitation.value_or(0.0f), tolerance) << isoDate(a.date);
      ASSERT_NEAR(*a.tmax, *b.tmax, tolerance) << isoDate(a.date);
      ASSERT_NEAR(*a.tmin, *b.tmin, tolerance) << isoDate(a.date);
      ASSERT_NEAR(*a.windSpeed, b.windSpeed.value_or(0.0f), tolerance) << isoDate(a.date);
      if (*a.precipitation >= 0.1f) ++wetDays;
    }
    EXPECT_GT(wetDays, 12 * 100);  // Seattle: well over a hundred wet days a year
  }
}

}  // namespace
}  // namespace kova::stats
