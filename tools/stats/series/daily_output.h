#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "formats/daily_record.h"
#include "tools/stats/base/input_lines.h"
#include "tools/stats/series/observed_series.h"

namespace kova::stats {

// The six weather columns of a kova .DLY record (formats/daily_record.h),
// in file order.
enum class DailyColumn {
  kRadiation = daily_record::weatherIndex(daily_record::Field::kRadiation),
  kTmax = daily_record::weatherIndex(daily_record::Field::kTmax),
  kTmin = daily_record::weatherIndex(daily_record::Field::kTmin),
  kPrecipitation = daily_record::weatherIndex(daily_record::Field::kPrecipitation),
  kHumidity = daily_record::weatherIndex(daily_record::Field::kRelativeHumidity),
  kWindSpeed = daily_record::weatherIndex(daily_record::Field::kWindSpeed)
};
inline constexpr int kDailyColumns = daily_record::kWeatherFields;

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

// One record of a .DLY file: the date, each column's value (empty where
// the field was asterisks) and its text without blanks, and the station
// trailer when the record carries one.
struct DailyRecord {
  Date date;
  std::array<std::optional<float>, kDailyColumns> values;
  std::array<std::string, kDailyColumns> text;
  std::optional<DailyTrailer> trailer;

  const std::optional<float>& value(DailyColumn c) const { return values[static_cast<size_t>(c)]; }
  const std::string& textOf(DailyColumn c) const { return text[static_cast<size_t>(c)]; }
};

// The records of a .DLY file one at a time, so that a series of any length
// is read in the memory of one record, in the columns of
// formats/daily_record.h. next() throws Stop naming the file and line for a
// record that is too short, a field that is no number, a date that is no
// calendar date, or a date that does not come after the one before (such
// as a second run appended to the same file); and at the end of a file
// without any record.
class DailyRecordReader {
 public:
  explicit DailyRecordReader(const std::string& path);
  DailyRecordReader(std::string source, const std::vector<std::string>& lines);

  bool next(DailyRecord& record);
  const std::string& source() const { return lines_.source(); }

 private:
  LineReader lines_;
  std::optional<Date> previous_;
  int blankLine_ = 0;  // a blank record, an error unless it is the last line
  std::string line_;
};

// A whole .DLY file in memory, for the callers that need every day at once.
DailyOutput readDailyOutput(const std::string& path);
DailyOutput parseDailyOutput(const std::string& source, const std::vector<std::string>& lines);

}  // namespace kova::stats
