#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "records/station_model.h"
#include "tools/stats/series/observed_series.h"

namespace kova::stats {

// The year-to-year variability of a series' complete years: the variance
// across years of each calendar month's mean Tmax, mean Tmin and
// precipitation total, and of the annual means and total.
struct YearToYearVariability {
  static constexpr int kTmax = LowFrequency::kTmax, kTmin = LowFrequency::kTmin,
                       kPrecipitation = LowFrequency::kPrecipitation;
  int years = 0;
  std::array<std::array<double, 12>, 3> monthlyVariance{}, monthlyMean{};
  std::array<double, 3> annualVariance{};
};
YearToYearVariability measureYearToYear(const ObservedSeries& series);

// The fewest complete observed years the low-frequency part is fitted from;
// with fewer, a record's year-to-year variances are too uncertain to take
// anything from (the standard error of a variance from n years is about
// sqrt(2 / (n - 1)) of it).
inline constexpr int kLowFrequencyYears = 10;

// Simulates the station with `model` and returns the generated days.
using ModelSimulator = std::function<ObservedSeries(const StationModel& model)>;

struct LowFrequencyFit {
  StationModel model;  // the daily model with its deviations reduced, and the perturbations
  bool fitted = false;
  std::vector<std::string> lines;  // one per simulation: generated against observed
};

// Fits the perturbations to what the daily model lacks, by simulation: the
// daily model alone gives each month's and the year's variances; the
// excess of the observed ones over them (monthly variances smoothed by
// their first annual harmonics, as their sampling error is large) sets
// each month's deviation, and the excess of the annual variance sets the
// persistence, which decides how much of the monthly perturbations adds up
// over a year. Then `iterations` rounds simulate the perturbed model and
// move each excess by what the simulation still misses. Because the
// observed daily deviations already hold the year-to-year part, the daily
// deviations the model draws are reduced by the month's perturbation
// variance, so the daily variance stays the observed.
// REQUIRES: model.tmax, model.tmin.
LowFrequencyFit fitLowFrequency(const StationModel& daily, const YearToYearVariability& observed,
                                const ModelSimulator& simulate, int iterations = 3);

}  // namespace kova::stats
