#pragma once

#include <array>
#include <optional>

#include "records/monthly_values.h"
#include "records/station_occurrence_model.h"
#include "records/station_rainfall_model.h"

namespace kova {

// A 3 x 3 matrix of the residuals of maximum temperature, minimum
// temperature and radiation, in that order; [row][column].
using ResidualMatrix = std::array<std::array<float, 3>, 3>;

// Meteorological seasons, December to February first, by calendar month.
inline constexpr int kModelSeasons = 4;
static_assert(std::tuple_size_v<decltype(StationRainfallModel::seasons)> == kModelSeasons);
static_assert(std::tuple_size_v<decltype(StationOccurrenceModel::seasons)> == kModelSeasons);
inline constexpr int seasonOfCalendarMonth(int month) { return (month % 12) / 3; }

// Means and standard deviations of one daily variable on wet and on dry
// days, by month.
struct WetDryMoments {
  MonthlyValues wetMean, dryMean, wetStdDev, dryStdDev;
};

// The lag-0 and lag-1 correlations of the standardized residuals in one
// season: lag0[i][j] = corr(x_i(t), x_j(t)), lag1[i][j] = corr(x_i(t),
// x_j(t - 1)).
struct ResidualCorrelations {
  ResidualMatrix lag0{}, lag1{};
};

// Month-to-month and year-to-year variability the daily process does not
// make: three standardized first-order autoregressions, advanced once a
// month, u(n) = phi u(n-1) + sqrt(1 - phi^2) e(n), each scaled by its
// month's standard deviation. The month's scaled value shifts the means of
// Tmax and Tmin (C) and multiplies the wet-day amounts by 1 plus it.
struct LowFrequency {
  static constexpr int kTmax = 0, kTmin = 1, kPrecipitation = 2;
  std::array<float, 3> persistence{};  // phi of each, 0 <= phi < 1
  std::array<MonthlyValues, 3> stdDev{};  // of each, by month, >= 0
};

// A station's fitted model: parameters that replace fixed rules of the
// daily generator, read from the station model file beside the statistics
// file. Each group is present or absent as a whole; an absent group leaves
// its part of the generator as it is without the file. Line numbers say
// where each group began, for messages about it.
struct StationModel {
  // Maximum and minimum temperature conditioned on the day's wet state.
  std::optional<WetDryMoments> tmax, tmin;
  // Radiation (MJ/m2) conditioned on the day's wet state.
  std::optional<WetDryMoments> radiation;
  // The residuals' dependence by season, replacing the generic matrices.
  std::optional<std::array<ResidualCorrelations, kModelSeasons>> correlations;
  std::array<long, kModelSeasons> lag0Lines{};  // where each season's lag-0 matrix is
  // Low-frequency perturbations of the monthly means; only with the
  // temperatures.
  std::optional<LowFrequency> lowFrequency;
  // Wet-day amounts by season (station_rainfall_model.h).
  std::optional<StationRainfallModel> rainfall;
  // The wet/dry chain's order by season (station_occurrence_model.h).
  std::optional<StationOccurrenceModel> occurrence;

  bool hasTemperatures() const { return tmax.has_value(); }
};

}  // namespace kova
