/*
 * Turns the fixed-column lines of a .DLY file into dates, values and text, one record for each
 * call of next(). A line is checked for its length, its date fields, the calendar and the order of
 * dates, then for its weather columns, and the first check that fails ends the reading with a
 * Stop. The date of the last record is kept between calls, because both the order check and a year
 * written as asterisks depend on it. readAll runs the same reader to the end, so the whole-file
 * functions keep the same rules.
 */
#include "tools/stats/series/daily_output.h"

#include "formats/daily_record.h"
#include "textio/layout.h"
#include "textio/stop.h"

namespace kova::stats {

namespace {

using daily_record::RecordText;
using daily_record::TrailerField;

// The shortest line accepted. A longer one is no error, since the station trailer stands to the
// right of the plain record.
constexpr size_t kPlainLength = daily_record::kRecordLength;

// One asterisk anywhere in the field is enough.
bool asterisks(std::string_view field) { return field.find('*') != std::string_view::npos; }

// Drops the blanks inside the field as well as those around it.
std::string withoutBlanks(std::string_view field) {
  std::string s;
  for (char c : field)
    if (c != ' ') s += c;
  return s;
}

// A coordinate that cannot be parsed is left empty, as asterisks are, and does not stop the
// reading; a weather column that cannot be parsed does.
std::optional<float> trailerNumber(const RecordText& record, TrailerField field) {
  std::string_view f = record.trailer(field);
  float v = 0.0f;
  if (asterisks(f) || !parseRealField(f, 2, v)) return std::nullopt;
  return v;
}

}  // namespace

DailyRecordReader::DailyRecordReader(const std::string& path) : lines_(path) {}

DailyRecordReader::DailyRecordReader(std::string source, const std::vector<std::string>& lines)
    : lines_(std::move(source), lines) {}

bool DailyRecordReader::next(DailyRecord& out) {
  const std::string& source = lines_.source();
  std::string& line = line_;
  // Goes round again only after a blank line, to see whether another line follows it.
  for (;;) {
    if (!lines_.next(line)) {
      // No date has been accepted yet, so a file with nothing but one blank line ends here too.
      if (!previous_) throw Stop::atLine(ExitStatus::kBadInput, source, 1, "no daily record");
      return false;  // a blank last line is allowed
    }
    const int number = lines_.lineNumber();
    if (blankLine_ > 0) throw Stop::atLine(ExitStatus::kBadInput, source, blankLine_, "blank record");
    // An empty line counts as blank as well, since the search finds nothing in it.
    if (line.find_first_not_of(' ') == std::string::npos) {
      blankLine_ = number;
      continue;
    }
    if (line.size() < kPlainLength)
      throw Stop::atLine(ExitStatus::kBadInput, source, number,
                         "record of " + std::to_string(line.size()) + " characters; a daily record has " +
                             std::to_string(kPlainLength));
    const RecordText record(line);
    Date d;
    bool yearFollows = false;
    int* parts[3] = {&d.year, &d.month, &d.day};
    const char* names[3] = {"year", "month", "day"};
    for (size_t k = 0; k < 3; ++k) {
      // Relies on the first three values of Field being year, month and day, in the order of parts
      // and names.
      const auto field = static_cast<daily_record::Field>(k);
      std::string f(record.field(field));
      std::int32_t v = 0;
      // A year past 9999 is written as asterisks: it follows on from the
      // record before (the month and day come first in this loop's order,
      // so the year is settled after them, below).
      if (field == daily_record::Field::kYear && asterisks(f) && previous_) {
        // The year is left unset until the month and day have been read, because working it out
        // needs both.
        yearFollows = true;
        continue;
      }
      if (!parseIntegerField(f, v))
        throw Stop::atLine(ExitStatus::kBadInput, source, number,
                           std::string(names[k]) + " (columns " + std::to_string(daily_record::columnsOf(field).first) +
                               "-" + std::to_string(daily_record::columnsOf(field).last()) + ") is not a number: '" +
                               f + "'");
      *parts[k] = v;
    }
    if (yearFollows) {
      const Date& before = *previous_;
      d.year =
          *daily_record::followedYear(record.field(daily_record::Field::kYear),
                                      daily_record::RecordDate{before.year, before.month, before.day}, d.month, d.day);
    }
    // Has to wait for the year, since 29 February is a date in some years only.
    if (!isCalendarDate(d))
      throw Stop::atLine(ExitStatus::kBadInput, source, number,
                         "date " + std::to_string(d.year) + " " + std::to_string(d.month) + " " +
                             std::to_string(d.day) + " is not a calendar date");
    // The date must be strictly later, so a repeated day stops the reading, but a gap between two
    // dates passes.
    if (previous_ && !(*previous_ < d))
      throw Stop::atLine(ExitStatus::kBadInput, source, number,
                         "date " + isoDate(d) + " does not follow " + isoDate(*previous_) +
                             " (one run per file: a second run with the same name continues the same file)");
    previous_ = d;
    out.date = d;
    for (size_t c = 0; c < kDailyColumns; ++c) {
      const FieldColumns columns = daily_record::weatherColumns(static_cast<int>(c));
      std::string f(columns.in(line));
      // Value and text are both emptied because callers pass the same record again, and it still
      // holds the day before.
      if (asterisks(f)) {
        out.values[c].reset();
        out.text[c].clear();
        continue;
      }
      float v = 0.0f;
      if (!parseRealField(f, 0, v))
        throw Stop::atLine(ExitStatus::kBadInput, source, number,
                           "columns " + std::to_string(columns.first) + "-" + std::to_string(columns.last()) +
                               " are not a number: '" + f + "'");
      out.values[c] = v;
      // Kept beside the number so that an export can write the digits of the file without
      // formatting a float again.
      out.text[c] = withoutBlanks(f);
    }
    // Without this the trailer of one record would seem to belong to every later one read into the
    // same object.
    out.trailer.reset();
    if (record.hasTrailer()) {
      DailyTrailer t;
      std::string name(record.trailer(TrailerField::kRunName));
      // Trims the blanks at both ends: in "  AB C " a is 2 and the last character is at 5, so 4
      // characters are kept. An all-blank name becomes empty.
      size_t a = name.find_first_not_of(' ');
      t.runName = a == std::string::npos ? "" : name.substr(a, name.find_last_not_of(' ') - a + 1);
      t.latitude = trailerNumber(record, TrailerField::kLatitude);
      t.longitude = trailerNumber(record, TrailerField::kLongitude);
      t.elevation = trailerNumber(record, TrailerField::kElevation);
      out.trailer = t;
    }
    return true;
  }
}

namespace {

// Each record adds one entry to dates and to every column, so one index means the same day in all
// of them. Should several records carry a trailer, the last one is kept.
DailyOutput readAll(DailyRecordReader& reader) {
  DailyOutput out;
  out.source = reader.source();
  DailyRecord r;
  while (reader.next(r)) {
    out.dates.push_back(r.date);
    for (size_t c = 0; c < kDailyColumns; ++c) {
      out.values[c].push_back(r.values[c]);
      out.text[c].push_back(r.text[c]);
    }
    if (r.trailer) out.trailer = r.trailer;
  }
  return out;
}

}  // namespace

DailyOutput readDailyOutput(const std::string& path) {
  DailyRecordReader reader(path);
  return readAll(reader);
}

DailyOutput parseDailyOutput(const std::string& source, const std::vector<std::string>& lines) {
  DailyRecordReader reader(source, lines);
  return readAll(reader);
}

}  // namespace kova::stats
