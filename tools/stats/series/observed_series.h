#pragma once

#include <cmath>
#include <deque>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kova::stats {

// A calendar date of the proleptic Gregorian calendar.
struct Date {
  int year = 0;
  int month = 0;
  int day = 0;
  auto operator<=>(const Date&) const = default;
};

bool isCalendarDate(const Date& date);
Date nextDate(const Date& date);
// Days of `month` in `year`, leap years counted.
int daysInMonth(int year, int month);
// 1 for 1 January, 366 for 31 December of a leap year.
int dayOfYear(const Date& date);
std::string isoDate(const Date& date);

// A float that may be missing, in the four bytes of the float: a quiet NaN
// marks it missing (the readers never take a NaN as a value). It reads as
// std::optional<float> does; a series of millions of days keeps half the
// bytes.
class MaybeFloat {
 public:
  constexpr MaybeFloat() = default;
  constexpr MaybeFloat(float v) : v_(v) {}  // NOLINT: a value, as optional's
  constexpr MaybeFloat(std::nullopt_t) {}   // NOLINT
  constexpr MaybeFloat(const std::optional<float>& v) : v_(v ? *v : kMissing) {}  // NOLINT
  bool has_value() const { return !std::isnan(v_); }
  explicit operator bool() const { return has_value(); }
  const float& operator*() const { return v_; }
  float& operator*() { return v_; }
  float value_or(float other) const { return has_value() ? v_ : other; }
  void reset() { v_ = kMissing; }
  operator std::optional<float>() const { return has_value() ? std::optional<float>(v_) : std::nullopt; }  // NOLINT
  bool operator==(const MaybeFloat& o) const { return has_value() == o.has_value() && (!has_value() || v_ == o.v_); }

 private:
  static constexpr float kMissing = std::numeric_limits<float>::quiet_NaN();
  float v_ = kMissing;
};

// One observed day. A value that the source left out, or marked missing,
// is empty; it is never read as 0.
struct ObservedDay {
  Date date;
  MaybeFloat precipitation;  // mm
  MaybeFloat tmax;           // degrees Celsius
  MaybeFloat tmin;           // degrees Celsius
  MaybeFloat windSpeed;      // m/s
  MaybeFloat radiation;      // in the source's units
  MaybeFloat humidity;       // relative humidity, fraction
  MaybeFloat dewPoint;       // degrees Celsius
  MaybeFloat windDirection;  // degrees clockwise from north
};
// What a series keeps per day: the reason the readers stream their input.
static_assert(sizeof(ObservedDay) <= 48);

// What a reader skipped: rows that hold no date and values marked missing.
struct SkipCounts {
  int rowsWithoutDate = 0;
  int precipitation = 0;
  int temperature = 0;  // missing maximum or minimum values
  int inconsistentTemperature = 0;  // days whose minimum exceeded the maximum
  int windSpeed = 0;
  int radiation = 0;
  int humidity = 0;
  int windDirection = 0;
};

// An observed daily series in date order, without duplicate dates; days may
// be absent (gaps). The days are a deque: it grows by blocks, without the
// doubling copies of a vector, so a long series takes its days' bytes and
// little more.
struct ObservedSeries {
  std::string source;  // the file it was read from
  std::deque<ObservedDay> days;
  SkipCounts skipped;
  bool hasRadiation = false;
  bool hasHumidity = false;
  bool hasDewPoint = false;
  bool hasWindDirection = false;
  std::vector<std::string> notes;  // how the reader interpreted the input
};

enum class InputFormat {
  kDetect,      // CSV when the first line that is not blank holds a comma
  kCsv,         // header row naming the columns, comma-separated
  kDailyFixed,  // measured daily weather records (formats/daily_record.h), .DLY files too
};

// Reads a whole series, line by line: only the days are kept. Throws
// Stop naming the file and line for input that cannot be taken as a
// series (a field that is no number, a missing required column, dates out
// of order, no dated row at all, a record longer than
// LineReader::kMaxLineLength, a quoted field that never closes, a last
// record of the daily layout cut short without its line end).
ObservedSeries readObservedSeries(const std::string& path, InputFormat format = InputFormat::kDetect);

// The same from lines already in memory; `source` names them in errors.
ObservedSeries parseObservedSeries(const std::string& source, const std::vector<std::string>& lines,
                                   InputFormat format = InputFormat::kDetect);

}  // namespace kova::stats
