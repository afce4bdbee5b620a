#pragma once

#include <string>

#include "tools/stats/analysis/monthly_summary.h"
#include "tools/stats/base/staged_output.h"

namespace kova::stats {

// The monthly statistics file in the wide layout (formats/statistics_file.h): two header lines
// (station name; period and days used), then lines 3 to 16. A month without
// a value is a blank field, which the generator treats as missing; lines 13
// (half-hour rainfall) and, without such data, 14 (radiation) and 15
// (humidity or dew point) are blank, so the generator estimates them.
std::string formatStatisticsFile(const MonthlySummary& summary, const std::string& stationName);

struct StatisticsFileOptions {
  std::string secondHeader;  // empty: the observed period and days used
  int decimals = 3;
};
std::string formatStatisticsFile(const MonthlySummary& summary, const std::string& stationName,
                                 const StatisticsFileOptions& options);

// The mean wind speed given to months without wind observations, m/s. It is
// a placeholder of a plausible order, not an estimate for the station.
inline constexpr float kDefaultWindSpeed = 3.0f;

// Gives every month without a mean wind speed kDefaultWindSpeed; returns
// how many months it filled.
int fillMissingWind(MonthlySummary& summary);

// The monthly wind file: two header lines, the twelve mean speeds and the
// sixteen direction lines (formats/wind_file.h). Without direction data every class gets
// 6.25 percent and the second header line says so.
std::string formatWindFile(const MonthlySummary& summary, const std::string& stationName);

}  // namespace kova::stats
