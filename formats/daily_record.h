#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "formats/field_columns.h"
#include "records/day_state.h"
#include "textio/compiled_layout.h"
#include "textio/text_file.h"

// The daily record: one line per simulated day in the daily output file
// (NAME.DLY), in the columns of the measured daily weather file, so that a
// run's output can feed another run and kova-stats reads both alike. Its
// notations, the meaning of each field, the station trailer, the writer and
// the reader live here; a column added to the record is added here (see
// docs/architecture.md for the files that follow).
namespace kova {

class Layout;

// What a day's record shows, in its order.
struct DailyRecordValues {
  std::int32_t year, month, dayOfMonth;
  float radiation, tmax, tmin, precipitation, relativeHumidity, windSpeed;
};

inline DailyRecordValues dailyRecordValues(const SimulationClock& clock, const DailyWeather& w) {
  return {clock.year,  clock.month, clock.dayOfMonth,        w.radiation,       w.tmax,
          w.tmin,      w.recordedPrecipitation, w.relativeHumidity, w.windSpeed};
}

// What the station trailer shows to the right of one record (day 15 of the
// first simulated year): the run, the station's position and the date the
// run was made.
struct DailyTrailerValues {
  std::string_view runName;  // right-adjusted, 20 characters
  float latitude, longitude, elevation;
  std::int32_t year, month, day;
};

namespace daily_record {

// The record as written: the date, then six fields of two decimals.
inline constexpr LayoutNotation kNotation{"(2X,3I4,6F6.2)"};
// The record that carries the trailer: the same columns with fewer
// decimals where the station's text follows.
inline constexpr std::string_view kTrailerNotation =
    R"((2X,3I4,4F6.1,F6.2,F6.1,T80,A20,2X,"LAT=",F7.2,2X,"LONG=",F7.2,2X,"ELEV=",F7.1," m",2X,"Y-M-D",2X,3I5))";
// The measured daily weather file as the generator reads it: the first
// record with its date, the records skipped on the way to the start date,
// and each day taken (column 15 is not part of the radiation there).
inline constexpr std::string_view kFirstMeasuredNotation = "(2X,3I4,7F6.0)";
inline constexpr std::string_view kSkippedMeasuredNotation = "(14X,7F6.0)";
inline constexpr std::string_view kMeasuredDayNotation = "(15X,F5.0,6F6.0)";

// The fields of a record, in file order.
enum class Field { kYear, kMonth, kDay, kRadiation, kTmax, kTmin, kPrecipitation, kRelativeHumidity, kWindSpeed };
inline constexpr int kDateFields = 3;
inline constexpr int kWeatherFields = 6;  // radiation to wind speed
// The fields of the trailer, after the record's own (data items of
// kTrailerNotation, counted from 0).
enum class TrailerField { kRunName = 9, kLatitude, kLongitude, kElevation };
inline constexpr std::string_view kTrailerMarker = "LAT=";

inline constexpr auto kColumns = formats::fieldColumnsTable<kDateFields + kWeatherFields>(kNotation.view());
inline constexpr auto kTrailerColumns =
    formats::fieldColumnsTable<4>(kTrailerNotation, static_cast<int>(TrailerField::kRunName));
inline constexpr FieldColumns kTrailerMarkerColumns = formats::literalColumns(kTrailerNotation, kTrailerMarker);

constexpr FieldColumns columnsOf(Field field) { return kColumns[static_cast<std::size_t>(field)]; }
// The place of a weather field among the six (0 radiation .. 5 wind speed).
constexpr int weatherIndex(Field field) { return static_cast<int>(field) - kDateFields; }
// The weather field `k` (0 radiation .. 5 wind speed).
constexpr FieldColumns weatherColumns(int k) { return columnsOf(static_cast<Field>(kDateFields + k)); }
constexpr FieldColumns columnsOf(TrailerField field) {
  return kTrailerColumns[static_cast<std::size_t>(field) - static_cast<std::size_t>(TrailerField::kRunName)];
}
// The columns of a whole record without its trailer.
inline constexpr int kRecordLength = formats::recordLength(kNotation.view());
// The measured read takes the radiation from fewer columns than the record
// writes it in: the first of them is not read.
inline constexpr FieldColumns kMeasuredRadiationColumns = formats::fieldColumns(kMeasuredDayNotation, 0);
inline constexpr FieldColumns kUnreadRadiationColumns{
    columnsOf(Field::kRadiation).first, kMeasuredRadiationColumns.first - columnsOf(Field::kRadiation).first};
inline constexpr FieldColumns kDateColumns{columnsOf(Field::kYear).first,
                                           columnsOf(Field::kDay).last() - columnsOf(Field::kYear).first + 1};

// Writes one record, ended by CR LF; with the trailer when `trailer` is given.
inline void write(OutputFile& daily, const DailyRecordValues& d) {
  static constexpr CompiledLayout<kNotation> kPlain;
  kPlain.write(daily, d.year, d.month, d.dayOfMonth, d.radiation, d.tmax, d.tmin, d.precipitation, d.relativeHumidity,
               d.windSpeed);
}
void writeWithTrailer(OutputFile& daily, const DailyRecordValues& day, const DailyTrailerValues& trailer);

// The layouts of kMeasuredDayNotation and its neighbours, parsed once.
const Layout& firstMeasuredLayout();
const Layout& skippedMeasuredLayout();
const Layout& measuredDayLayout();

// A record taken apart into the text of its fields, for readers that judge
// each field themselves (kova-stats tells a blank from a missing code and
// from a field of asterisks). A field past the end of a short line is
// shorter or empty.
class RecordText {
 public:
  explicit RecordText(std::string_view line) : line_(line) {}
  std::string_view line() const { return line_; }
  std::string_view field(Field f) const { return columnsOf(f).in(line_); }
  std::string_view weather(int k) const { return weatherColumns(k).in(line_); }
  std::string_view date() const { return kDateColumns.in(line_); }
  // Whether the line carries the station trailer after the record.
  bool hasTrailer() const {
    return static_cast<int>(line_.size()) > kRecordLength && kTrailerMarkerColumns.in(line_) == kTrailerMarker;
  }
  std::string_view trailer(TrailerField f) const { return columnsOf(f).in(line_); }

 private:
  std::string_view line_;
};

// A year past 9999 is written as asterisks (its field is four columns): the
// record's year then follows on from the record before, the same year when
// its month and day come later, else the next. None when `yearField` holds
// no asterisk or there is no record before.
struct RecordDate {
  std::int32_t year, month, day;
};
std::optional<std::int32_t> followedYear(std::string_view yearField, const std::optional<RecordDate>& previous,
                                         std::int32_t month, std::int32_t day);

}  // namespace daily_record
}  // namespace kova
