#pragma once

#include <span>
#include <string>
#include <string_view>

#include "records/station_rainfall_model.h"

namespace kova {

// The rainfall entries of the station model file, one a season:
//   AMOUNTS <season> MIXED-EXP <w> <smallMean> <largeMean>
//   AMOUNTS <season> GAMMA-GPD <shape> <scale> <threshold> <tailShare> <tailScale> <tailShape>
// in the units of station_rainfall_model.h. kAmountsKeyword names them.
inline constexpr const char* kAmountsKeyword = "AMOUNTS";

// Reads the values after the keyword into the season they name; `season`
// is set first (to -1 when the season is not one), so that the caller can
// tell an entry given twice. Returns what is wrong, empty when nothing is:
// an unknown season or distribution, a count or number that is not the
// format's, a weight or tail share outside 0..1, a mean, shape, scale or
// threshold not above 0, the small mean above the large, or a tail shape
// outside -0.5..0.5 (beyond 0.5 the amounts have no finite variance).
std::string readAmountsEntry(std::span<const std::string_view> values, StationRainfallModel& model, int& season);

// The season's entry as the file holds it, after the keyword.
std::string formatAmountsEntry(const RainfallAmounts& amounts, int season);

}  // namespace kova
