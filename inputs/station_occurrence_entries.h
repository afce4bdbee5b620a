#pragma once

#include <span>
#include <string>
#include <string_view>

#include "records/station_occurrence_model.h"

namespace kova {

// The occurrence entries of the station model file, one a season:
//   OCCURRENCE <season> FIRST
//   OCCURRENCE <season> HYBRID <afterDry>
//   OCCURRENCE <season> SECOND <afterDry> <afterWet>
// with the log odds ratios of station_occurrence_model.h.
inline constexpr const char* kOccurrenceKeyword = "OCCURRENCE";
// Beyond it one day's state would all but decide the next (an odds ratio
// of about 150), which no record of daily rain shows.
inline constexpr float kLargestLogOddsRatio = 5.0f;

// Reads the values after the keyword into the season they name; `season`
// is set first (-1 when the season is not one), so that the caller can
// tell an entry given twice. Returns what is wrong, empty when nothing is:
// an unknown season or order, a count or number that is not the order's,
// or a log odds ratio outside +-kLargestLogOddsRatio.
std::string readOccurrenceEntry(std::span<const std::string_view> values, StationOccurrenceModel& model, int& season);

// The season's entry as the file holds it, after the keyword.
std::string formatOccurrenceEntry(const SeasonOccurrence& occurrence, int season);

}  // namespace kova
