#include "tools/stats/simulation/rainfall_calibration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "generator/fitted_rainfall.h"
#include "inputs/station_occurrence_entries.h"
#include "inputs/station_rainfall_entries.h"
#include "support/run_directory.h"
#include "tools/stats/analysis/occurrence_fit.h"
#include "tools/stats/analysis/rainfall_statistics.h"
#include "tools/stats/simulation/station_files.h"
#include "tools/stats/simulation/station_simulation.h"

namespace kova::stats {
namespace {

RainfallAmounts mixedExponential(float w, float m1, float m2) {
  RainfallAmounts a;
  a.distribution = AmountDistribution::kMixedExponential;
  a.weight = w, a.smallMean = m1, a.largeMean = m2;
  return a;
}

TEST(AmountShape, OfAnExponentialAndOfTheDistributionsOwnDraws) {
  // One exponential: SD = mean, p90 = ln 10, p99 = ln 100 means.
  const std::array<double, 3> e = amountShape(mixedExponential(0.5f, 1.0f, 1.0f));
  EXPECT_NEAR(e[0], 1.0, 1e-9);
  EXPECT_NEAR(e[1], std::log(10.0), 1e-6);
  EXPECT_NEAR(e[2], std::log(100.0), 1e-6);
  // The gamma body and Pareto tail against the moments of its own
  // quantile function on a fine grid of uniforms.
  RainfallAmounts g;
  g.distribution = AmountDistribution::kGammaPareto;
  g.shape = 0.8f, g.scale = 0.9f, g.threshold = 1.6f, g.tailShare = 0.2f, g.tailScale = 0.9f, g.tailShape = -0.2f;
  constexpr int kGrid = 200000;
  double s = 0, ss = 0;
  for (int i = 0; i < kGrid; ++i) {
    const double y = double(gammaParetoDraw(g, static_cast<float>((i + 0.5) / kGrid)));
    s += y, ss += y * y;
  }
  const double mean = s / kGrid;
  const std::array<double, 3> shape = amountShape(g);
  EXPECT_NEAR(mean, amountsMean(g), 2e-3 * mean);
  EXPECT_NEAR(shape[0], std::sqrt(ss / kGrid - mean * mean) / mean, 5e-3);
  EXPECT_NEAR(shape[2] * amountsMean(g), double(gammaParetoDraw(g, 0.99f)), 1e-6);
}

// Spells of a long hybrid or second-order chain of constant probabilities,
// drawn here, against the auxiliary model's quantiles and 1-day share.
TEST(SpellAuxiliaryModel, GivesTheQuantilesOfTheChainItDescribes) {
  struct Case {
    double pwd, pww, afterDry, afterWet;
  };
  for (const Case c : {Case{0.3, 0.6, 0.0, 0.0}, Case{0.25, 0.7, 1.2, 0.0}, Case{0.35, 0.55, 0.8, -0.9}}) {
    SCOPED_TRACE(c.afterDry);
    std::mt19937 random(7u);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    std::vector<int> dry, wet;
    bool yesterday = false, dayBefore = false;
    int length = 0;
    for (int day = 0; day < 400000; ++day) {
      const double p = yesterday ? higherOrderProbability(c.pww, std::exp(c.afterWet), dayBefore ? 1 : 0)
                                 : higherOrderProbability(c.pwd, std::exp(c.afterDry), dayBefore ? 1 : 0);
      const bool today = uniform(random) < p;
      if (today != yesterday && length > 0 && day > 10) (yesterday ? wet : dry).push_back(length);
      length = today == yesterday ? length + 1 : 1;
      dayBefore = yesterday, yesterday = today;
    }
    double ones = 0;
    for (int l : dry) ones += l == 1 ? 1.0 : 0.0;
    EXPECT_NEAR(dryShareOfOne(c.pwd, c.afterDry), 100.0 * ones / double(dry.size()), 1.0);
    for (double p : {0.9, 0.99}) {
      EXPECT_NEAR(spellQuantile(false, c.pwd, c.afterDry, p), interpolatedLengthQuantile(dry, p), 0.6) << p;
      EXPECT_NEAR(spellQuantile(true, c.pww, c.afterWet, p), interpolatedLengthQuantile(wet, p), 0.6) << p;
    }
  }
}

TEST(InterpolatedLengthQuantile, RoundsToTheSampleQuantileOfWholeDays) {
  struct Case {
    std::vector<int> lengths;
    double p, expected;
  };
  for (const Case& c : {Case{{1, 1, 2, 2}, 0.5, 1.5}, Case{{1, 1, 2, 2}, 0.25, 1.0}, Case{{3}, 0.9, 3.4},
                        Case{{1, 4}, 0.75, 4.0}, Case{{}, 0.5, 0.0}})
    EXPECT_NEAR(interpolatedLengthQuantile(c.lengths, c.p), c.expected, 1e-12) << c.p;
  // Many geometric lengths: it rounds to the type-7 quantile.
  std::mt19937 random(11u);
  std::geometric_distribution<int> geometric(0.3);
  std::vector<int> lengths;
  std::vector<double> asReal;
  for (int i = 0; i < 20000; ++i) lengths.push_back(geometric(random) + 1), asReal.push_back(lengths.back());
  for (double p : {0.5, 0.9, 0.99})
    EXPECT_EQ(std::round(interpolatedLengthQuantile(lengths, p)), *sampleQuantile(asReal, p)) << p;
}

// A station of known rainfall: the Seattle example's statistics with mixed
// exponential amounts of a long tail and a hybrid chain (a dry day after a
// wet one ends its spell far more readily). 300 years of it are the
// observations, so that their targets are the station's climate within the
// tolerances. The calibration starts from other amounts (nearly one
// exponential: too short a tail) and a first-order chain (too few 1-day
// dry spells). It must come back to the known shape and log odds ratio and
// to the targets, also on a realization it never simulated. There not
// every target holds: whole-day spell quantiles sit on a day's boundary
// and a season's p99 moves by a few percent from realization to
// realization, as much as its 5 % tolerance (the known parameters
// themselves miss one or two of the 32 on such a run).
TEST(RainfallCalibration, RecoversAKnownStationAndMeetsItsTargetsOnAnotherRealization) {
#ifdef KOVA_SANITIZED_BUILD
  GTEST_SKIP() << "ten simulations of 200 to 300 years take a second optimised, minutes under the sanitizers";
#endif
  kova::testing::RunDirectory dir("rainfall-calibration");
  dir.copyFrom(std::filesystem::path(KOVA_EXAMPLES_DIR) / "seattle-uncalibrated");
  const std::string at = dir.path().string() + "/";
  const StationFiles files{at + "SEATTLE.SIT", at + "SEATTLE.STA", at + "SEATTLE.WND"};
  auto write = [&](const StationRainfallModel& amounts, const StationOccurrenceModel& occurrence) {
    std::string t = "KOVA STATION MODEL 1\n";
    for (int s = 0; s < 4; ++s)
      t += std::string(kAmountsKeyword) + " " + formatAmountsEntry(amounts.seasons[size_t(s)], s) + "\n";
    for (int s = 0; s < 4; ++s)
      t += std::string(kOccurrenceKeyword) + " " + formatOccurrenceEntry(occurrence.seasons[size_t(s)], s) + "\n";
    writeFileAtomically(files.statistics + ".FIT", t);
  };
  constexpr float kAfterDry = 1.2f;
  StationRainfallModel trueAmounts, startAmounts;
  StationOccurrenceModel trueOccurrence, startOccurrence;
  for (size_t s = 0; s < 4; ++s) {
    trueAmounts.seasons[s] = mixedExponential(0.55f, 0.25f, 1.9f);
    startAmounts.seasons[s] = mixedExponential(0.5f, 0.8f, 1.2f);
    trueOccurrence.seasons[s] = {OccurrenceOrder::kHybrid, kAfterDry, 0.0f};
  }
  write(trueAmounts, trueOccurrence);
  const ObservedSeries observed = simulateStation(files, 300, {5, StreamFamily::kMinstd});

  RainfallCalibration calibration(observed, startAmounts, startOccurrence);
  CalibrationOptions options;
  options.maxIterations = 6;
  options.fullSteps = 4;
  options.averagedIterations = 2;
  options.companion = &calibration;
  // The statistics file stays the known one (its calibration has tests of
  // its own): tolerances it meets at once.
  options.relativeTolerance = 1.0, options.probabilityTolerance = 1.0, options.temperatureTolerance = 100.0;
  const MonthlySummary statistics = summarizeMonthly(observed);
  auto simulate = [&](const MonthlySummary&) {
    write(calibration.amounts(), calibration.occurrence());
    return simulateStation(files, 200, kCalibrationRealization);
  };
  calibrateStatistics(statistics, statistics, simulate, options, nullptr);

  auto missed = [](const std::vector<RainfallTarget>& targets) {
    int n = 0;
    for (const RainfallTarget& t : targets) n += t.met ? 0 : 1;
    return n;
  };
  ASSERT_EQ(calibration.first().size(), 32u);
  ASSERT_EQ(calibration.last().size(), 32u);
  EXPECT_GE(missed(calibration.first()), 10);
  EXPECT_LE(missed(calibration.last()), 2);
  for (size_t s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    const SeasonOccurrence& o = calibration.occurrence().seasons[s];
    EXPECT_EQ(o.order, OccurrenceOrder::kHybrid);  // the wet spells met their targets as they were
    EXPECT_NEAR(o.afterDry, kAfterDry, 0.25f);
    const std::array<double, 3> shape = amountShape(calibration.amounts().seasons[s]);
    const std::array<double, 3> known = amountShape(trueAmounts.seasons[s]);
    for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(shape[k] / known[k], 1.0, 0.04) << k;
  }
  auto missedElsewhere = [&](const StationRainfallModel& amounts, const StationOccurrenceModel& occurrence) {
    write(amounts, occurrence);
    return missed(measureRainfallTargets(observed, simulateStation(files, 200, {9, StreamFamily::kMinstd})));
  };
  const int before = missedElsewhere(startAmounts, startOccurrence);
  const int after = missedElsewhere(calibration.amounts(), calibration.occurrence());
  EXPECT_GE(before, 15);
  EXPECT_LE(after, 6);
}

}  // namespace
}  // namespace kova::stats
