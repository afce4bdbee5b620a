#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/stats/export.h"
#include "tools/stats/reference_evapotranspiration.h"

namespace kova::stats {

// The columns export and compare add to a .DLY's: reference
// evapotranspiration computed from it, and those of the daily extra file
// (NAME.XDY) kova writes beside it with --daily-extra.

// How export --et0 computes ET0 from a .DLY.
struct Et0Options {
  Et0Method method = Et0Method::kFao56;
  double windHeight = 2.0;  // m above the ground of the .DLY's wind speed
};

// ET0 of each day of `station`, mm/day, from the station's latitude and
// elevation and the day's Tmax, Tmin, radiation (MJ m-2), relative humidity
// (fraction, as the day's mean: FAO-56 eq. 19) and wind speed. A day with
// a field kova wrote as asterisks has none.
ExtraColumn referenceEvapotranspirationColumn(const ExportStation& station, const Et0Options& options);

// The daily extra file of a .DLY: the same name with the extension .XDY
// (.xdy for a lower-case .dly), in the same directory.
std::string dailyExtraPath(const std::string& dlyPath);

// The daily extra file's columns for `daily`: snowfall, snow water, snowmelt
// and EI. Empty when there is no such file. Throws StatsError naming the
// file and line for a record that is not one of the file's (50 characters:
// 2X,3I4,4F9.2) or whose date is not the .DLY's date of the same record.
std::vector<ExtraColumn> readDailyExtraColumns(const std::string& dlyPath, const DailyOutput& daily);
std::vector<ExtraColumn> parseDailyExtraColumns(const std::string& source, const std::vector<std::string>& lines,
                                                const DailyOutput& daily);

}  // namespace kova::stats
