#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "tools/stats/observed_series.h"

namespace kova::stats {

// The six weather columns of a kova .DLY record, in file order.
enum class DailyColumn { kRadiation, kTmax, kTmin, kPrecipitation, kHumidity, kWindSpeed };
inline constexpr int kDailyColumns = 6;

// The station trailer that kova writes to the right of the record of day
// 15 of the first simulated year.
struct DailyTrailer {
  std::string runName;
  std::optional<float> latitude, longitude, elevation;  // empty when written as asterisks
};

// A kova daily output file as written: the dates, and for each column the
// values (empty where the field was asterisks, a value too wide for it) and
// their text without blanks.
struct DailyOutput {
  std::string source;
  std::vector<Date> dates;
  std::array<std::vector<std::optional<float>>, kDailyColumns> values;
  std::array<std::vector<std::string>, kDailyColumns> text;
  std::optional<DailyTrailer> trailer;

  const std::vector<std::optional<float>>& column(DailyColumn c) const { return values[static_cast<size_t>(c)]; }
};

// Reads a .DLY file: columns 3-14 the date (3I4), then six F6 fields.
// Throws StatsError naming the file and line for a record that is too
// short, a field that is no number, a date that is no calendar date, or a
// date that does not come after the one before (such as a second run
// appended to the same file).
DailyOutput readDailyOutput(const std::string& path);
DailyOutput parseDailyOutput(const std::string& source, const std::vector<std::string>& lines);

}  // namespace kova::stats
