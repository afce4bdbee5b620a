/*
 * Reads one station's daily weather, from a CSV file with a header row or from fixed-column daily
 * records, into one series type. The format is given or detected from the first line that is not
 * blank, which is then replayed to the chosen parser. Both parsers turn missing codes into empty
 * values and count them, stop with the line number at text that is no number, and pass each dated
 * day to a shared builder. The builder insists on increasing dates and, at the end, notes which
 * optional quantities occur. The calendar functions at the top serve both parsers and other
 * sources.
 */
#include "tools/stats/series/observed_series.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "formats/daily_record.h"
#include "formats/missing_values.h"
#include "records/calendar.h"
#include "textio/layout.h"
#include "textio/stop.h"
#include "tools/stats/base/input_lines.h"
#include "tools/stats/series/csv_reader.h"

namespace kova::stats {

// The month is tested before daysInMonth is called, so that function gets a month from 1 to 12
// here.
bool isCalendarDate(const Date& d) {
  return d.year >= 1 && d.month >= 1 && d.month <= 12 && d.day >= 1 &&
         d.day <= daysInMonth(d.year, d.month);
}

// February alone depends on the year: what leapFreeOf returns is taken off its table length.
int daysInMonth(int year, int month) {
  return kMonthLength(month) - (month == 2 ? leapFreeOf(year, 0) : 0);
}

// Counts from 1: 1 January is 1, and 1 March of a common year is 31 + 28 + 1 = 60.
int dayOfYear(const Date& date) {
  int day = date.day;
  for (int m = 1; m < date.month; ++m) day += daysInMonth(date.year, m);
  return day;
}

// REQUIRES: a valid date. The first case that fits decides: 2011-02-27 gives the 28th, 2011-02-28
// gives 1 March, 2011-12-31 gives 1 January 2012.
Date nextDate(const Date& d) {
  if (d.day < daysInMonth(d.year, d.month)) return {d.year, d.month, d.day + 1};
  if (d.month < 12) return {d.year, d.month + 1, 1};
  return {d.year + 1, 1, 1};
}

// Years below 1000 are padded to four digits, so year 12 prints as 0012.
std::string isoDate(const Date& d) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
  return text;
}

namespace {

// Codes that mark a value as missing in either format; any magnitude of 999
// or more is such a code (999, -999, 9999), never a weather value.
constexpr float kMissingCode = 999.0f;
// The measured daily weather file's own codes, as the generator reads them.
constexpr float kPrecipitationMissingAbove = missing::kAbove;
constexpr float kTemperatureMissingAbove = missing::kTemperatureAbove;
constexpr float kPositiveMissingBelow = missing::kPositiveBelow;
constexpr size_t kDailyRecordLength = daily_record::kRecordLength;

std::string trim(std::string_view text) {
  size_t first = 0, last = text.size();
  while (first < last && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
  while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1]))) --last;
  return std::string(text.substr(first, last - first));
}

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// True for empty text too.
bool isBlank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
}

// "YYYY-MM-DD" (a time after a 'T' or blank is ignored); nullopt otherwise.
std::optional<Date> parseIsoDate(std::string_view text) {
  size_t end = text.find_first_of("T ");
  if (end != std::string_view::npos) text = text.substr(0, end);
  int y = 0, m = 0, d = 0;
  // Takes any character after the day. sscanf returns 3 only when nothing follows, so
  // "2012-01-31x" gives 4 and is refused. The widths are upper limits: "2012-1-5" is accepted.
  char tail = 0;
  std::string s(text);
  if (std::sscanf(s.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3) return std::nullopt;
  Date date{y, m, d};
  if (!isCalendarDate(date)) return std::nullopt;
  return date;
}

// Collects the days of one series under the rules common to both formats. The parsers call add for
// each dated row, in file order, and finish once at the end.
class SeriesBuilder {
 public:
  explicit SeriesBuilder(const std::string& source) { series_.source = source; }

  // REQUIRES: day holds the values already screened for missing codes.
  void add(ObservedDay day, int line) {
    // Strictly increasing, so a repeated date is refused as well as an earlier one.
    if (!series_.days.empty() && !(series_.days.back().date < day.date))
      throw Stop::atLine(ExitStatus::kBadInput, series_.source, line,
                         "date " + isoDate(day.date) + " does not follow " + isoDate(series_.days.back().date) +
                             " (dates must increase)");
    // A minimum above the maximum drops both temperatures and counts once. The day itself stays,
    // with its other values.
    if (day.tmax && day.tmin && *day.tmin > *day.tmax) {
      day.tmax.reset();
      day.tmin.reset();
      ++series_.skipped.inconsistentTemperature;
    }
    series_.days.push_back(day);
  }
  // Lets a parser update the skip counts and notes, and rescale values, while the series is being
  // built.
  ObservedSeries& series() { return series_; }

  // Moves the series out, so the builder and references from series() are not to be used
  // afterwards. The flags are set here from the days as they ended up, after values have been
  // reset.
  ObservedSeries finish(int lastLine) {
    if (series_.days.empty())
      throw Stop::atLine(ExitStatus::kBadInput, series_.source, lastLine, "no dated row in the file");
    for (const ObservedDay& d : series_.days) {
      series_.hasRadiation = series_.hasRadiation || d.radiation.has_value();
      series_.hasHumidity = series_.hasHumidity || d.humidity.has_value();
      series_.hasDewPoint = series_.hasDewPoint || d.dewPoint.has_value();
      series_.hasWindDirection = series_.hasWindDirection || d.windDirection.has_value();
    }
    return std::move(series_);
  }

 private:
  ObservedSeries series_;
};

// --- CSV with a header row -------------------------------------------------

enum class Column { kDate, kPrecipitation, kTmax, kTmin, kWind, kRadiation, kHumidity, kDewPoint, kDirection };

struct ColumnName {
  Column column;
  const char* name;
};
// Names are in lower case because header names are lowered before the comparison. Names of one
// column must stand together, since acceptedNames joins neighbours of the same column with a
// slash.
constexpr std::array kColumnNames = {
    ColumnName{Column::kDate, "date"},
    ColumnName{Column::kPrecipitation, "precipitation"},
    ColumnName{Column::kPrecipitation, "prcp"},
    ColumnName{Column::kPrecipitation, "precip"},
    ColumnName{Column::kTmax, "temp_max"},
    ColumnName{Column::kTmax, "tmax"},
    ColumnName{Column::kTmin, "temp_min"},
    ColumnName{Column::kTmin, "tmin"},
    ColumnName{Column::kWind, "wind"},
    ColumnName{Column::kWind, "wind_speed"},
    ColumnName{Column::kWind, "awnd"},
    ColumnName{Column::kRadiation, "radiation"},
    ColumnName{Column::kRadiation, "rad"},
    ColumnName{Column::kHumidity, "humidity"},
    ColumnName{Column::kHumidity, "relative_humidity"},
    ColumnName{Column::kHumidity, "rh"},
    ColumnName{Column::kDewPoint, "dew_point"},
    ColumnName{Column::kDewPoint, "dewpoint"},
    ColumnName{Column::kDirection, "wind_direction"},
    ColumnName{Column::kDirection, "wind_dir"},
};
// Wind is optional: without it the station files get a default speed.
constexpr std::array kRequiredColumns = {Column::kDate, Column::kPrecipitation, Column::kTmax, Column::kTmin};
// Entry r names entry r of kRequiredColumns in the error for a missing column.
constexpr std::array kRequiredNames = {"date", "precipitation", "temp_max", "temp_min"};
constexpr size_t kColumnCount = 9;

// Expects a field already trimmed; case does not matter.
bool isMissingToken(const std::string& field) {
  std::string f = lower(field);
  return f.empty() || f == "na" || f == "nan" || f == "null" || f == "-" || f == "m";
}

// The names a header row may give each column, for the message that says
// what is accepted.
std::string acceptedNames() {
  std::string text;
  // The starting value has no effect, since `first` suppresses the separator before the first
  // name. The text begins "date, precipitation/prcp/precip, temp_max/tmax".
  Column last = Column::kDirection;
  bool first = true;
  for (const ColumnName& c : kColumnNames) {
    text += first ? "" : c.column == last ? "/" : ", ";
    text += c.name;
    last = c.column;
    first = false;
  }
  return text;
}

constexpr const char* kUnits =
    "precipitation in mm, temperatures in C, wind in m/s, humidity as a fraction or in percent, direction in degrees";

// Where a line leaves a CSV record: inside a quoted field (the record goes
// on with the next line) or not. RFC 4180: a quote opens a field only at the
// field's start, and "" inside one is a quote.
bool endsInsideQuotes(std::string_view line, bool startsInside) {
  // A line that continues a quoted field starts in kQuoted; any other starts at a field.
  enum { kFieldStart, kUnquoted, kQuoted, kAfterQuote } state = startsInside ? kQuoted : kFieldStart;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    switch (state) {
      // Blanks before a quote do not end the field start, so the quote in a field such as [ "x"]
      // still opens it. A quote after other text is an ordinary character.
      case kFieldStart:
        if (c == '"') state = kQuoted;
        else if (c != ',' && c != ' ' && c != '\t') state = kUnquoted;
        break;
      // Text between a closing quote and the next comma is passed over.
      case kUnquoted:
      case kAfterQuote:
        if (c == ',') state = kFieldStart;
        break;
      case kQuoted:
        if (c == '"') {
          // A doubled quote is skipped as a pair and the field stays open; a single one closes it.
          if (i + 1 < line.size() && line[i + 1] == '"') ++i;
          else state = kAfterQuote;
        }
        break;
    }
  }
  return state == kQuoted;
}

// The records of a CSV file one at a time. A record whose quoted field
// spans lines is held whole, up to LineReader::kMaxLineLength characters:
// past that it is an error naming the line it began on, so that a quote
// never closed cannot grow memory.
class CsvRecordReader {
 public:
  explicit CsvRecordReader(LineReader& lines) : lines_(lines) {}
  // Returns false at the end of the input and throws when the input ends inside a quoted field.
  // Physical lines are joined until the quotes close, and the joined text is then split into
  // fields.
  bool next(CsvRecord& record) {
    std::string text, line;
    for (;;) {
      if (!lines_.next(line)) return false;
      // Kept because lineNumber() moves on while lines are joined, and errors should name the line
      // where the record began.
      const int first = lines_.lineNumber();
      text = line;
      bool inside = endsInsideQuotes(line, false);
      while (inside) {
        if (!lines_.next(line))
          throw Stop::atLine(ExitStatus::kBadInput, lines_.source(), first, "a quoted field is not closed");
        // Tested before appending, with 1 for the line break put back between the lines, so `text`
        // itself does not pass the limit.
        if (text.size() + line.size() + 1 > LineReader::kMaxLineLength)
          throw Stop::atLine(ExitStatus::kBadInput, lines_.source(), first,
                             "a record longer than " + std::to_string(LineReader::kMaxLineLength) +
                                 " characters: a quoted field that is not closed?");
        text += '\n';
        text += line;
        inside = endsInsideQuotes(line, true);
      }
      std::vector<CsvRecord> records = splitCsvRecords(text, lines_.source(), first);
      if (records.empty()) continue;  // a blank line
      record = std::move(records.front());
      return true;
    }
  }
  int lineNumber() const { return lines_.lineNumber(); }

 private:
  // Not owned: the LineReader must outlive this reader. Both advance together, as lines are taken
  // from it directly.
  LineReader& lines_;
};

ObservedSeries parseCsv(LineReader& lines) {
  const std::string& source = lines.source();
  SeriesBuilder builder(source);
  CsvRecordReader records(lines);
  // A row of nothing but separators, such as ",,,", counts as blank too.
  auto blank = [](const CsvRecord& r) {
    return std::all_of(r.fields.begin(), r.fields.end(), [](const std::string& f) { return isBlank(f); });
  };
  CsvRecord headerRecord;
  bool any = false;
  // The condition does the work: it reads on past blank rows to the header. `any` ends false when
  // the input held no other row.
  while ((any = records.next(headerRecord)) && blank(headerRecord)) {
  }
  if (!any) throw Stop::atLine(ExitStatus::kBadInput, source, 1, "empty file, expected a header row");
  const int headerLine = headerRecord.line;

  std::array<int, kColumnCount> index;
  // -1 marks a column the header does not have.
  index.fill(-1);
  std::vector<std::string> header;
  for (const std::string& f : headerRecord.fields) header.push_back(trim(f));
  for (size_t i = 0; i < header.size(); ++i) {
    std::string name = lower(header[i]);
    for (const ColumnName& c : kColumnNames) {
      int& slot = index[static_cast<size_t>(c.column)];
      if (name == c.name) {
        // Two names of the same column clash as well: a header with both prcp and precip stops
        // here. Header names that match no entry are ignored.
        if (slot >= 0) throw Stop::atLine(ExitStatus::kBadInput, source, headerLine, "two columns for '" + name + "'");
        slot = static_cast<int>(i);
      }
    }
  }
  for (size_t r = 0; r < kRequiredColumns.size(); ++r)
    if (index[static_cast<size_t>(kRequiredColumns[r])] < 0)
      throw Stop::atLine(ExitStatus::kBadInput, source, headerLine,
                         std::string("header row has no column '") + kRequiredNames[r] +
                             "'; accepted names: " + acceptedNames() + " (" + kUnits + ")");
  // The fields a dated row must have, up to the rightmost recognised column. With date at 0, tmax
  // at 1, tmin at 2 and prcp at 3 this is 4; missing fields further right do no harm.
  int needed = *std::max_element(index.begin(), index.end()) + 1;

  // Refers to the builder's own series, so the counts and the humidity scaling below act on what
  // finish returns.
  ObservedSeries& series = builder.series();
  int firstUndated = 0;
  std::string firstUndatedText;
  CsvRecord record;
  std::vector<std::string> fields;
  while (records.next(record)) {
    const int line = record.line;
    if (blank(record)) continue;
    fields.clear();
    for (const std::string& f : record.fields) fields.push_back(trim(f));
    const size_t dateAt = static_cast<size_t>(index[0]);
    // A row too short to reach the date column is treated as undated, not as an error.
    std::optional<Date> date = dateAt < fields.size() ? parseIsoDate(fields[dateAt]) : std::nullopt;
    if (!date) {
      // Undated rows are counted and skipped. The first is remembered for the message given when
      // no row at all has a date.
      if (series.skipped.rowsWithoutDate++ == 0) {
        firstUndated = line;
        firstUndatedText = dateAt < fields.size() ? fields[dateAt] : std::string();
      }
      continue;
    }
    // Checked after the date, so a short note without a date does not stop the read. It also makes
    // the field access in `value` valid.
    if (static_cast<int>(fields.size()) < needed)
      throw Stop::atLine(ExitStatus::kBadInput, source, line,
                         std::to_string(fields.size()) + " fields, the header row needs " + std::to_string(needed));
    // Reads one column of the current row. A column not in the header gives nothing and is not
    // counted; a missing token or a code is counted; other text that is no finite number stops the
    // read.
    auto value = [&](Column column, int& missingCount) -> std::optional<float> {
      int at = index[static_cast<size_t>(column)];
      if (at < 0) return std::nullopt;
      const std::string& field = fields[static_cast<size_t>(at)];
      float v = 0.0f;
      if (isMissingToken(field)) {
        ++missingCount;
        return std::nullopt;
      }
      if (!parseRealField(field, 0, v) || !std::isfinite(v))
        throw Stop::atLine(ExitStatus::kBadInput, source, line,
                           "column '" + header[static_cast<size_t>(at)] + "' holds '" + field +
                               "', which is no number (" + kUnits + ")");
      // The magnitude is compared, so -999 and 9999 are both taken as missing.
      if (std::fabs(v) >= kMissingCode) {
        ++missingCount;
        return std::nullopt;
      }
      return v;
    };
    SkipCounts& skip = series.skipped;
    ObservedDay day;
    day.date = *date;
    day.precipitation = value(Column::kPrecipitation, skip.precipitation);
    // A negative amount is dropped and counted like a missing one.
    if (day.precipitation && *day.precipitation < 0.0f) {
      day.precipitation.reset();
      ++skip.precipitation;
    }
    // Maximum and minimum share one counter, so a day without both adds 2.
    day.tmax = value(Column::kTmax, skip.temperature);
    day.tmin = value(Column::kTmin, skip.temperature);
    day.windSpeed = value(Column::kWind, skip.windSpeed);
    if (day.windSpeed && *day.windSpeed < 0.0f) {
      day.windSpeed.reset();
      ++skip.windSpeed;
    }
    day.radiation = value(Column::kRadiation, skip.radiation);
    day.humidity = value(Column::kHumidity, skip.humidity);
    // Dew point is counted with humidity.
    day.dewPoint = value(Column::kDewPoint, skip.humidity);
    day.windDirection = value(Column::kDirection, skip.windDirection);
    // Both 0 and 360 are kept.
    if (day.windDirection && (*day.windDirection < 0.0f || *day.windDirection > 360.0f)) {
      day.windDirection.reset();
      ++skip.windDirection;
    }
    builder.add(day, line);
  }
  // Comes before finish, whose message for a series without days would not show what the date
  // column held.
  if (series.days.empty() && firstUndated > 0)
    throw Stop::atLine(ExitStatus::kBadInput, source, firstUndated,
                       "no dated row in the file: the date column holds '" + firstUndatedText +
                           "'; dates are ISO 8601, YYYY-MM-DD (such as 2012-01-31)");
  // A humidity column with any value above 1 is in percent.
  float largest = 0.0f;
  for (const ObservedDay& d : series.days)
    if (d.humidity) largest = std::max(largest, *d.humidity);
  if (largest > 1.0f) {
    for (ObservedDay& d : series.days)
      if (d.humidity) *d.humidity = *d.humidity / 100.0f;
    series.notes.push_back("humidity column read as percent (values above 1)");
  }
  // The line number is raised to at least 1 for use in an error message.
  return builder.finish(std::max(records.lineNumber(), 1));
}

// --- measured daily weather records -----------------------------------------

ObservedSeries parseDailyFixed(LineReader& lines) {
  // Missing fields are counted, not fatal; a field with text that is no number stops the read.
  // Each kept record updates `previous`, which helps to settle the year of the next.
  const std::string& source = lines.source();
  SeriesBuilder builder(source);
  ObservedSeries& series = builder.series();
  SkipCounts& skip = series.skipped;
  std::optional<Date> previous;
  std::string text;
  while (lines.next(text)) {
    const int line = lines.lineNumber();
    if (isBlank(text)) continue;
    // A last record without its line end and shorter than a record: a file
    // cut in the middle of a record (a run that was stopped), not a day.
    if (!lines.lastLineEnded() && text.size() < kDailyRecordLength)
      throw Stop::atLine(ExitStatus::kBadInput, source, line,
                         "the last record is cut short: " + std::to_string(text.size()) + " of " +
                             std::to_string(kDailyRecordLength) +
                             " columns and no line end (was the run that wrote it stopped?)");
    // The record's own columns only: the trailer record of a generated file
    // carries the station after them, and its weather fields share these
    // columns.
    std::string record = text.substr(0, std::min<size_t>(text.size(), kDailyRecordLength));
    // A short line is padded with blanks, so each fixed column exists and the ones not written
    // read as blank fields.
    record.resize(kDailyRecordLength, ' ');
    std::int32_t y = 0, m = 0, d = 0;
    const daily_record::RecordText r(record);
    using daily_record::Field;
    // Month and day must be readable here; the year is settled separately below.
    if (isBlank(r.date()) || !parseIntegerField(r.field(Field::kMonth), m) ||
        !parseIntegerField(r.field(Field::kDay), d)) {
      ++skip.rowsWithoutDate;
      continue;
    }
    std::optional<daily_record::RecordDate> before;
    // Stays empty until a first record has been kept.
    if (previous) before = daily_record::RecordDate{previous->year, previous->month, previous->day};
    if (std::optional<std::int32_t> followed = daily_record::followedYear(r.field(Field::kYear), before, m, d))
      y = *followed;
    else if (!parseIntegerField(r.field(Field::kYear), y))
      y = 0;
    // Also catches a year that could not be read: it was set to 0, and isCalendarDate demands at
    // least 1.
    if (!isCalendarDate({y, m, d})) {
      ++skip.rowsWithoutDate;
      continue;
    }
    // Radiation, maximum, minimum, precipitation, humidity, wind: F6 fields.
    std::array<std::optional<float>, daily_record::kWeatherFields> v;
    for (size_t k = 0; k < v.size(); ++k) {
      const FieldColumns columns = daily_record::weatherColumns(static_cast<int>(k));
      std::string_view field = columns.in(record);
      // Left empty without counting; the screening below counts it under its own quantity.
      if (isBlank(field)) continue;
      float x = 0.0f;
      if (!parseRealField(field, 0, x) || !std::isfinite(x))
        throw Stop::atLine(ExitStatus::kBadInput, source, line,
                           "columns " + std::to_string(columns.first) + "-" + std::to_string(columns.last()) +
                               " hold '" + std::string(field) + "', which is no number");
      // Codes of magnitude 999 or more are left empty, just like blanks.
      if (std::fabs(x) < kMissingCode) v[k] = x;
    }
    // For quantities that must lie between the two limits. An empty value or one outside them adds
    // to the given counter.
    auto positive = [](std::optional<float> x, int& missingCount) -> std::optional<float> {
      if (x && *x >= kPositiveMissingBelow && *x <= kPrecipitationMissingAbove) return x;
      ++missingCount;
      return std::nullopt;
    };
    auto field = [&v](Field f) { return v[static_cast<size_t>(daily_record::weatherIndex(f))]; };
    const std::optional<float> radiation = field(Field::kRadiation), tmax = field(Field::kTmax),
                               tmin = field(Field::kTmin), precipitation = field(Field::kPrecipitation),
                               humidity = field(Field::kRelativeHumidity), wind = field(Field::kWindSpeed);
    ObservedDay day;
    day.date = {y, m, d};
    day.radiation = positive(radiation, skip.radiation);
    // The same test for both temperatures, written through a pointer to the day's member. It has
    // an upper limit only, since negative temperatures are valid; codes such as -999 are already
    // gone.
    for (auto [source_value, target] : {std::pair{tmax, &day.tmax}, std::pair{tmin, &day.tmin}}) {
      if (source_value && *source_value <= kTemperatureMissingAbove)
        *target = source_value;
      else
        ++skip.temperature;
    }
    // Below 0 the generator draws a wet day's amount: no amount is known.
    if (precipitation && *precipitation >= 0.0f && *precipitation <= kPrecipitationMissingAbove)
      day.precipitation = precipitation;
    else
      ++skip.precipitation;
    // Humidity field: a fraction in (0, 1], otherwise a dew point.
    if (humidity && *humidity >= kPositiveMissingBelow && *humidity <= 1.0f)
      day.humidity = humidity;
    else if (humidity && (*humidity < 0.0f || (*humidity > 1.0f && *humidity <= kPrecipitationMissingAbove)))
      day.dewPoint = humidity;
    else
      ++skip.humidity;
    day.windSpeed = positive(wind, skip.windSpeed);
    builder.add(day, line);
    // Set after add has accepted the day, so skipped records do not influence the year of the next
    // one.
    previous = day.date;
  }
  // Generated files hold every field; fields blank throughout were not observed.
  return builder.finish(std::max(lines.lineNumber(), 1));
}

// Both public entries come through here and differ only in where the LineReader gets its lines.
ObservedSeries parseSeries(LineReader& reader, InputFormat format) {
  if (format == InputFormat::kDetect) {
    // CSV when the first line that is not blank holds a comma; that line is
    // then read again by the parser (blank lines before it are skipped).
    std::string line;
    // The fallback, which also holds when the input has no line with text; parseDailyFixed then
    // ends with the error for a file without dated rows.
    format = InputFormat::kDailyFixed;
    while (reader.next(line))
      if (!isBlank(line)) {
        if (line.find(',') != std::string::npos) format = InputFormat::kCsv;
        // Without this the parser would miss the line just examined: the CSV header, or the first
        // daily record.
        reader.replayLast();
        break;
      }
  }
  return format == InputFormat::kCsv ? parseCsv(reader) : parseDailyFixed(reader);
}

}  // namespace

ObservedSeries parseObservedSeries(const std::string& source, const std::vector<std::string>& lines,
                                   InputFormat format) {
  LineReader reader(source, lines);
  return parseSeries(reader, format);
}

ObservedSeries readObservedSeries(const std::string& path, InputFormat format) {
  LineReader reader(path);
  return parseSeries(reader, format);
}

}  // namespace kova::stats
