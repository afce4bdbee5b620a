#pragma once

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
std::string isoDate(const Date& date);

// One observed day. A value that the source left out, or marked missing,
// is empty; it is never read as 0.
struct ObservedDay {
  Date date;
  std::optional<float> precipitation;  // mm
  std::optional<float> tmax;           // degrees Celsius
  std::optional<float> tmin;           // degrees Celsius
  std::optional<float> windSpeed;      // m/s
  std::optional<float> radiation;      // in the source's units
  std::optional<float> humidity;       // relative humidity, fraction
  std::optional<float> dewPoint;       // degrees Celsius
  std::optional<float> windDirection;  // degrees clockwise from north
};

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
// be absent (gaps).
struct ObservedSeries {
  std::string source;  // the file it was read from
  std::vector<ObservedDay> days;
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
  kDailyFixed,  // measured daily weather records (2X,3I4,6F6.0), .DLY files too
};

// Reads a whole series. Throws StatsError naming the file and line for input
// that cannot be taken as a series (a field that is no number, a missing
// required column, dates out of order, no dated row at all).
ObservedSeries readObservedSeries(const std::string& path, InputFormat format = InputFormat::kDetect);

// The same from lines already in memory; `source` names them in errors.
ObservedSeries parseObservedSeries(const std::string& source, const std::vector<std::string>& lines,
                                   InputFormat format = InputFormat::kDetect);

}  // namespace kova::stats
