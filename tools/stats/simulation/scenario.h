#pragma once

#include <array>
#include <string>
#include <vector>

#include "tools/stats/simulation/statistics_file.h"

namespace kova::stats {

// The change asked of one month: shifts of the mean daily maximum and
// minimum (degrees Celsius) and factors of the monthly precipitation, of
// the wet-day frequency and of the temperatures' standard deviations.
struct MonthChange {
  float tmaxDelta = 0.0f;
  float tminDelta = 0.0f;
  float precipitationFactor = 1.0f;
  float wetDaysFactor = 1.0f;
  float temperatureSdFactor = 1.0f;
  bool operator==(const MonthChange&) const = default;
};

// One change per month, January first; months left out do not change.
struct ClimateChange {
  std::array<MonthChange, 12> months{};
  MonthChange& operator[](int month) { return months[static_cast<size_t>(month - 1)]; }
  const MonthChange& operator[](int month) const { return months[static_cast<size_t>(month - 1)]; }
};

// Reads a change file: a CSV header naming month, tmax_delta, tmin_delta,
// precipitation_factor and optionally wet_days_factor and
// temperature_sd_factor, then one row per month (1 to 12) or a row for
// `all`; a month's own row takes precedence over `all`. Blank optional
// cells mean no change. Throws Stop naming the file and line.
ClimateChange parseClimateChange(const std::string& source, const std::vector<std::string>& lines);
ClimateChange readClimateChange(const std::string& path);

// The statistics file under a changed climate, kept consistent the way
// kova derives its parameters:
// - the temperature means shift; the standard deviations scale (or, when
//   lines 5 and 6 hold the month's extremes, their distance from the mean
//   does); a dew-point line 15 shifts by the mean of the two shifts, which
//   keeps the relative humidity about where it was;
// - monthly precipitation scales by its factor;
// - the wet-day frequency scales by its factor: the transition
//   probabilities move so that the long-run share of wet days,
//   PW/D / (1 - PW/W + PW/D), scales while their difference PW/W - PW/D
//   (the persistence of wet spells) stays; the number of wet days scales
//   with them;
// - the mean amount per wet day follows (precipitation factor over wet-day
//   factor), and the wet-day standard deviation and a half-hour rainfall
//   line in mm scale with it; the skew stays.
// Throws Stop (naming `source`, the line and the month) when a change
// cannot be expressed: a value that is not finite or does not fit its
// 10 columns (below kLargestWritableValue), a month wet on every day, or a line whose kind kova decides from its
// values (extremes or deviations, dew points or fractions, mm or fractions)
// would be read as the other kind. `warnings` gets changes that cannot act.
inline constexpr float kLargestWritableValue = 1e9f;
StatisticsFile applyClimateChange(const StatisticsFile& statistics, const ClimateChange& change,
                                  const std::string& source, std::vector<std::string>& warnings);

// A one-line description of a change, for the header of the new file.
std::string describeChange(const ClimateChange& change);

}  // namespace kova::stats
