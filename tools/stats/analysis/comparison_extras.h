#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/stats/analysis/comparison.h"
#include "tools/stats/analysis/reference_evapotranspiration.h"
#include "tools/stats/series/observed_series.h"

namespace kova::stats {

// What compare adds to the statistics file's quantities: reference
// evapotranspiration of both series (--et0), and the snowfall, snowmelt and
// EI of a generated .DLY whose daily extra file (NAME.XDY) is beside it.
struct CompareExtraOptions {
  std::optional<Et0Method> et0;
  double windHeight = 2.0;  // m, of both series' wind speeds
  // The station's position; by default that of the generated .DLY.
  std::optional<double> latitude, elevation;
};

// ET0 of an observed or generated day, mm/day, or empty without Tmax and
// Tmin. A day without the other inputs takes FAO-56's estimates for missing
// data (chapter 3): Rs from the temperature range (eq. 50, kRs = 0.16), ea
// from the dew point when there is one (eq. 14), else from Tmin (eq. 48),
// and a wind speed of 2 m/s.
std::optional<double> dayEt0(const ObservedDay& day, Et0Method method, double latitude, double elevation,
                             double windHeight);

// "ET0" (mean daily ET0 of each month, mm/day) when options.et0 is set, then
// "SNOW", "MELT" and "EI" (mean monthly totals over the complete months) of
// the generated series when its daily extra file is there; those have no
// observed values. Throws Stop when ET0 needs a position that is
// neither given nor in the generated file's station trailer.
std::vector<ComparedQuantity> compareExtraQuantities(const ObservedSeries& observed, const ObservedSeries& generated,
                                                     const std::string& generatedPath,
                                                     const CompareExtraOptions& options, int minimumValues);

}  // namespace kova::stats
