#include "tools/stats/calibration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>

#include "support/run_directory.h"
#include "tools/stats/station_files.h"
#include "tools/stats/station_simulation.h"

namespace kova::stats {
namespace {

using kova::testing::RunDirectory;


// Thirty years of a hand-made station with known parameters, like real
// rainfall records: a wet-dry Markov chain (PW/D 0.3, PW/W 0.6, so 3/7 of
// the days wet), exponential wet-day amounts of mean 6 mm (deviation 6 mm,
// skew 2) from 0.1 mm up, temperatures a seasonal cycle with noise. The
// draws come from a fixed-seed std::mt19937, turned into values here.
ObservedSeries markovStation() {
  std::mt19937 random(20240601u);
  auto uniform = [&]() { return (static_cast<double>(random()) + 0.5) / 4294967296.0; };
  ObservedSeries s;
  s.source = "synthetic";
  bool wet = false;
  for (Date d{1981, 1, 1}; d.year <= 2010; d = nextDate(d)) {
    wet = uniform() < (wet ? 0.6 : 0.3);
    const double season = std::cos(2.0 * 3.14159265 * (d.month - 7) / 12.0);
    const double noise = std::sqrt(-2.0 * std::log(uniform())) * std::cos(2.0 * 3.14159265 * uniform());
    ObservedDay day;
    day.date = d;
    day.precipitation = wet ? static_cast<float>(0.1 - 6.0 * std::log(uniform())) : 0.0f;
    day.tmax = static_cast<float>(15.0 + 8.0 * season + 3.0 * noise - (wet ? 2.0 : 0.0));
    day.tmin = static_cast<float>(static_cast<double>(*day.tmax) - 8.0 - std::fabs(noise));
    day.windSpeed = 3.0f;
    s.days.push_back(day);
  }
  return s;
}

// Statistics taken straight from such observations give kova too few wet
// days (some of its skewed-normal wet-day draws fall below 0.1 mm and count
// as dry); the calibration must bring the wet days and totals back.
// 300 simulated years per iteration keep the test within a second; their
// sampling noise (about 1% of the annual wet days, a few percent of a
// month's total) sets the tolerances.
TEST(Calibration, RecoversTheWetDaysAndTotalsOfAKnownStation) {
  RunDirectory dir("calibration-synthetic");
  dir.copyFrom(std::filesystem::path(KOVA_EXAMPLES_DIR) / "seattle");
  const std::string at = dir.path().string() + "/";
  const ObservedSeries series = markovStation();
  const MonthlySummary observed = summarizeMonthly(series);

  const StationFiles trial{at + "SEATTLE.SIT", at + "TRIAL.STA", at + "SEATTLE.WND"};
  StatisticsFileOptions fileOptions;
  fileOptions.decimals = 4;
  auto simulate = [&](const MonthlySummary& s) {
    writeFileAtomically(trial.statistics, formatStatisticsFile(s, "TRIAL", fileOptions));
    return simulateStation(trial, 300, 1);
  };
  CalibrationOptions options;
  options.maxIterations = 14;
  options.fullSteps = 5;
  options.averagedIterations = 8;
  int reported = 0;
  CalibrationResult r =
      calibrateStatistics(observed, observed, simulate, options, [&](int, const ResidualSummary&) { ++reported; });
  EXPECT_EQ(reported, static_cast<int>(r.iterations.size()));
  EXPECT_TRUE(r.unreachable.empty());

  double observedWet = 0, beforeWet = 0, afterWet = 0, observedRain = 0, afterRain = 0;
  for (int m = 0; m < 12; ++m) {
    // The known chain: 3/7 of a month's days wet, 6.1 mm on a wet day.
    const double days = m == 1 ? 28.25 : static_cast<double>(daysInMonth(2001, m + 1));
    EXPECT_NEAR(r.after[m].observedWetDays / days, 3.0 / 7.0, 0.03) << monthName(m + 1);
    observedWet += r.after[m].observedWetDays;
    afterWet += r.after[m].generatedWetDays;
    beforeWet += r.before[m].generatedWetDays;
    observedRain += r.after[m].observedPrecipitation;
    afterRain += r.after[m].generatedPrecipitation;
    EXPECT_NEAR(r.after[m].generatedWetDays / r.after[m].observedWetDays, 1.0, 0.05) << monthName(m + 1);
    EXPECT_NEAR(r.after[m].generatedPrecipitation / r.after[m].observedPrecipitation, 1.0, 0.06) << monthName(m + 1);
    EXPECT_NEAR(r.after[m].generatedPWW, r.after[m].observedPWW, 0.02) << monthName(m + 1);
    EXPECT_NEAR(r.after[m].generatedTMX, r.after[m].observedTMX, 0.2) << monthName(m + 1);
    EXPECT_NEAR(r.after[m].generatedTMN, r.after[m].observedTMN, 0.2) << monthName(m + 1);
  }
  // The shortfall calibration removes: about 5% for these amounts (more for
  // amounts more spread than exponential ones, 18% at Seattle).
  EXPECT_LT(beforeWet / observedWet, 0.97) << beforeWet / observedWet;
  EXPECT_NEAR(afterWet / observedWet, 1.0, 0.02);
  EXPECT_NEAR(afterRain / observedRain, 1.0, 0.02);
  // Spells run on across months: their means follow from the chain.
  const SpellLengths observedSpells = meanSpellLengths(series);
  EXPECT_NEAR(observedSpells.wet, 1.0 / 0.4, 0.1);
  EXPECT_NEAR(observedSpells.dry, 1.0 / 0.3, 0.15);
  const SpellLengths generated = meanSpellLengths(simulate(r.statistics));
  EXPECT_NEAR(generated.wet / observedSpells.wet, 1.0, 0.05);
  EXPECT_NEAR(generated.dry / observedSpells.dry, 1.0, 0.05);
}

TEST(Calibration, IsDeterministic) {
  RunDirectory dir("calibration-deterministic");
  dir.copyFrom(std::filesystem::path(KOVA_EXAMPLES_DIR) / "seattle");
  const std::string at = dir.path().string() + "/";
  const MonthlySummary observed =
      summarizeMonthly(simulateStation({at + "SEATTLE.SIT", at + "SEATTLE.STA", at + "SEATTLE.WND"}, 40, 2));
  const StationFiles trial{at + "SEATTLE.SIT", at + "TRIAL.STA", at + "SEATTLE.WND"};
  auto calibrate = [&]() {
    auto simulate = [&](const MonthlySummary& s) {
      writeFileAtomically(trial.statistics, formatStatisticsFile(s, "TRIAL", {"", 4}));
      return simulateStation(trial, 60, 1);
    };
    CalibrationOptions options;
    options.maxIterations = 4;
    options.fullSteps = 2;
    return formatStatisticsFile(calibrateStatistics(observed, observed, simulate, options, nullptr).statistics, "T",
                                {"", 4});
  };
  EXPECT_EQ(calibrate(), calibrate());
}

TEST(MeanSpellLengths, LeavesOutSpellsCutByGapsAndTheSeriesEnds) {
  auto series = [](const std::vector<std::optional<float>>& rain) {
    ObservedSeries s;
    Date d{2001, 1, 30};
    for (const std::optional<float>& r : rain) {
      ObservedDay day;
      day.date = d;
      day.precipitation = r;
      s.days.push_back(day);
      d = nextDate(d);
    }
    return s;
  };
  // dry, [wet wet], [dry dry dry], [wet], dry: the first and last are cut.
  SpellLengths a = meanSpellLengths(series({0.0f, 2.0f, 1.0f, 0.0f, 0.0f, 0.05f, 3.0f, 0.0f}));
  EXPECT_EQ(a.wetSpells, 2);
  EXPECT_EQ(a.drySpells, 1);
  EXPECT_DOUBLE_EQ(a.wet, 1.5);
  EXPECT_DOUBLE_EQ(a.dry, 3.0);
  // A missing day breaks the spell it falls in: only [dry dry] after it counts.
  SpellLengths b = meanSpellLengths(series({0.0f, 1.0f, std::nullopt, 1.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(b.wetSpells, 0);
  EXPECT_EQ(b.drySpells, 1);
  EXPECT_DOUBLE_EQ(b.dry, 2.0);
}

}  // namespace
}  // namespace kova::stats
