/*
 * Brings the daily values of several stations onto one shared calendar. The CSV parser and the
 * function for single-station series both collect each station's days as pairs of a day number and
 * three values, then hand the list to one placing step. That step finds the earliest and latest
 * day, fills arrays of NaN over the whole span and stores each day at its distance from the first.
 * It takes a station's earliest and latest day from the ends of its list, so the days must be
 * ascending; the CSV parser checks this row by row.
 */
#include "tools/stats/series/network_series.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <algorithm>
#include <array>
#include <map>
#include <sstream>

#include "textio/stop.h"
#include "tools/stats/series/csv_reader.h"

namespace kova::stats {
namespace {

// NaN makes each ordered comparison false, so a gap passes range tests such as the one for
// negative precipitation.
constexpr float kGap = std::numeric_limits<float>::quiet_NaN();

// The cast to unsigned char is needed because toupper is undefined for negative char values other
// than EOF.
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string trimmed(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
  return s.substr(a, b - a);
}

// The whole text must be one finite number: "5 mm", "inf" and "nan" fail. from_chars takes no
// leading plus sign, so that is stepped over first.
bool numberOf(const std::string& text, double& value) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (begin != end && *begin == '+') ++begin;
  auto [ptr, ec] = std::from_chars(begin, end, value);
  return ec == std::errc() && ptr == end && std::isfinite(value);
}

// The fixed length demands padded parts: "2012-1-31" fails. The end test in `part` refuses a part
// that is not digits to its end. `date` may be partly overwritten when the result is false.
bool dateOf(const std::string& text, Date& date) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  auto part = [&](size_t at, size_t length, int& v) {
    auto [ptr, ec] = std::from_chars(text.data() + at, text.data() + at + length, v);
    return ec == std::errc() && ptr == text.data() + at + length;
  };
  return part(0, 4, date.year) && part(5, 2, date.month) && part(8, 2, date.day) && isCalendarDate(date);
}

struct RawStation {
  NetworkSeries::Station station;
  std::vector<std::pair<long, std::array<float, 3>>> days;  // by day number, ascending
  // The lowest value lets a station's first row pass both order checks.
  long lastDay = std::numeric_limits<long>::min();
  int lastLine = 0;
  int firstLine = 0;
};

// The inverse of dayNumber: a year estimated from the mean year length, then corrected by the two
// loops. For n = 364 the estimate is year 1, December starts at 334, and the day is 364 - 334 + 1
// = 31.
Date dateOfDayNumber(long n) {
  int y = static_cast<int>(static_cast<double>(n) / 365.2425) + 1;
  while (dayNumber(Date{y, 1, 1}) > n) --y;
  while (dayNumber(Date{y + 1, 1, 1}) <= n) ++y;
  Date d{y, 1, 1};
  while (d.month < 12 && dayNumber(Date{y, d.month + 1, 1}) <= n) ++d.month;
  d.day = static_cast<int>(n - dayNumber(Date{y, d.month, 1})) + 1;
  return d;
}

// Place the stations' days on the calendar from the first date of any of
// them to the last.
NetworkSeries onOneCalendar(std::string source, std::vector<RawStation>& raw) {
  NetworkSeries network;
  network.source = std::move(source);
  // Starting the wrong way round leaves first > last when no station has a day; the result then
  // carries the source but no dates and no stations.
  long first = std::numeric_limits<long>::max(), last = std::numeric_limits<long>::min();
  for (const RawStation& r : raw)
    if (!r.days.empty()) {
      first = std::min(first, r.days.front().first);
      last = std::max(last, r.days.back().first);
    }
  if (first > last) return network;
  Date d = dateOfDayNumber(first);
  network.first = d;
  for (long k = first; k <= last; ++k, d = nextDate(d)) network.dates.push_back(d);
  const size_t n = network.dates.size();
  for (RawStation& r : raw) {
    // The station is moved out, so `raw` is used up by this call.
    NetworkSeries::Station s = std::move(r.station);
    s.precipitation.assign(n, kGap);
    s.tmax.assign(n, kGap);
    s.tmin.assign(n, kGap);
    for (const auto& [day, values] : r.days) {
      // Not negative, as `first` is the smallest day of all stations. Days a station lacks keep
      // the NaN filled in above.
      const auto k = static_cast<size_t>(day - first);
      s.precipitation[k] = values[0];
      s.tmax[k] = values[1];
      s.tmin[k] = values[2];
    }
    network.stations.push_back(std::move(s));
  }
  return network;
}

}  // namespace

// Different ids can give the same name: "A B" and "A_B" both become "A_B", as do ids that differ
// only after the 20th character.
std::string networkRunName(const std::string& id) {
  std::string name;
  for (char c : id)
    name += std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' ? c : '_';
  if (name.size() > 20) name.resize(20);
  return name.empty() ? std::string("STATION") : name;
}

long dayNumber(const Date& date) {
  // Days before the year, then before the month, then the day.
  const long y = date.year - 1;
  // Leap days of the full years before the date. For 2000-03-01, y = 1999 gives 729635 + 499 - 19
  // + 4 = 730119; January and February add 60, so the result is 730179.
  long days = y * 365 + y / 4 - y / 100 + y / 400;
  for (int m = 1; m < date.month; ++m) days += daysInMonth(date.year, m);
  return days + date.day - 1;
}

NetworkSeries parseGhcnNetwork(const std::string& source, const std::string& text, GhcnUnits units) {
  std::vector<CsvRecord> records = splitCsvRecords(text, source);
  if (records.empty()) throw Stop::atLine(ExitStatus::kBadInput, source, 1, "no header row");
  const char* required[] = {"STATION", "NAME", "LATITUDE", "LONGITUDE", "ELEVATION", "DATE", "PRCP", "TMAX", "TMIN"};
  // Holds, for each name in `required`, its position in the rows. The order of that list matters:
  // 2 + c below picks the position fields and 6 + c the weather values.
  std::array<size_t, 9> column{};
  // Names match whatever their case and surrounding blanks, and the leftmost match is taken.
  for (size_t c = 0; c < 9; ++c) {
    size_t k = 0;
    while (k < records[0].fields.size() && upper(trimmed(records[0].fields[k])) != required[c]) ++k;
    if (k == records[0].fields.size())
      throw Stop::atLine(ExitStatus::kBadInput, source, records[0].line,
                         std::string("no ") + required[c] +
                             " column (a GHCN-Daily CSV names STATION, NAME, LATITUDE, "
                             "LONGITUDE, ELEVATION, DATE, PRCP, TMAX and TMIN)");
    column[c] = k;
  }
  // With kTenths a PRCP of 254 becomes 25.4 mm.
  const float scale = units == GhcnUnits::kTenths ? 0.1f : 1.0f;
  std::vector<RawStation> raw;
  // Maps an id to its place in raw, since rows of different stations may alternate. An index stays
  // valid when raw grows, a pointer might not.
  std::map<std::string, size_t> index;
  for (size_t r = 1; r < records.size(); ++r) {
    const CsvRecord& record = records[r];
    // A row too short for the column gives an empty string: a gap for a weather value, an error
    // for the id, position or date.
    auto field = [&](size_t c) -> std::string {
      return column[c] < record.fields.size() ? trimmed(record.fields[column[c]]) : std::string();
    };
    const std::string id = field(0);
    if (id.empty()) throw Stop::atLine(ExitStatus::kBadInput, source, record.line, "no STATION");
    auto stop = [&](const std::string& what) {
      return Stop::atLine(ExitStatus::kBadInput, source, record.line, "station " + id + ": " + what);
    };
    // raw.size() is read before the new element is added, so it is the index that element will
    // have.
    auto [at, added] = index.emplace(id, raw.size());
    if (added) {
      raw.emplace_back();
      raw.back().station.id = id;
      raw.back().station.name = field(1);
      raw.back().firstLine = record.line;
    }
    // Taken after emplace_back, which may move the elements.
    RawStation& s = raw[at->second];
    double position[3];
    for (size_t c = 0; c < 3; ++c)
      if (!numberOf(field(2 + c), position[c]))
        throw stop(std::string(required[2 + c]) + " \"" + field(2 + c) + "\" is not a number");
    if (std::fabs(position[0]) > 90.0 || std::fabs(position[1]) > 180.0)
      throw stop("a position outside -90..90, -180..180 degrees");
    // The station's first row sets its position, and later rows must give exactly equal numbers.
    if (added) {
      s.station.latitude = position[0];
      s.station.longitude = position[1];
      s.station.elevation = position[2];
    } else if (position[0] != s.station.latitude || position[1] != s.station.longitude ||
               position[2] != s.station.elevation) {
      throw stop("its position changes from that of line " + std::to_string(s.firstLine) +
                 "; give a station that moved a new STATION id");
    }
    Date date;
    if (!dateOf(field(5), date)) throw stop("DATE \"" + field(5) + "\" is no date YYYY-MM-DD");
    const long day = dayNumber(date);
    if (day == s.lastDay) throw stop(isoDate(date) + " is given already, at line " + std::to_string(s.lastLine));
    if (day < s.lastDay)
      throw stop(isoDate(date) + " comes after a later date, at line " + std::to_string(s.lastLine) +
                 ": a station's rows are in date order");
    s.lastDay = day;
    s.lastLine = record.line;
    std::array<float, 3> values{kGap, kGap, kGap};
    for (size_t c = 0; c < 3; ++c) {
      const std::string text = field(6 + c);
      if (text.empty()) continue;
      double v = 0.0;
      if (!numberOf(text, v)) throw stop(std::string(required[6 + c]) + " \"" + text + "\" is not a number");
      values[c] = static_cast<float>(v) * scale;
    }
    if (values[0] < 0.0f) throw stop("a negative PRCP");
    // Added after the order checks, which keeps the days ascending for onOneCalendar.
    s.days.emplace_back(day, values);
  }
  if (raw.empty()) throw Stop::atLine(ExitStatus::kBadInput, source, records[0].line, "no station rows");
  return onOneCalendar(source, raw);
}

NetworkSeries readGhcnNetwork(const std::string& path, GhcnUnits units) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Stop(ExitStatus::kBadInput, path + ": cannot open");
  std::ostringstream text;
  text << in.rdbuf();
  return parseGhcnNetwork(path, text.str(), units);
}

// REQUIRES: an id for each series, and dates ascending within each. Names and positions stay at
// their defaults, missing values become NaN, and the source is that of the first series.
NetworkSeries alignSeries(const std::vector<ObservedSeries>& series, const std::vector<std::string>& ids) {
  std::vector<RawStation> raw(series.size());
  for (size_t k = 0; k < series.size(); ++k) {
    raw[k].station.id = ids[k];
    for (const ObservedDay& d : series[k].days)
      raw[k].days.emplace_back(dayNumber(d.date), std::array<float, 3>{d.precipitation.value_or(kGap),
                                                                      d.tmax.value_or(kGap), d.tmin.value_or(kGap)});
  }
  return onOneCalendar(series.empty() ? std::string() : series.front().source, raw);
}

}  // namespace kova::stats
