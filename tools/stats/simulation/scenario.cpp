/*
 * Reads a CSV of monthly climate changes, applies them to a statistics file and describes them in
 * one line. Parsing resolves the rows into a complete set of twelve months, so the applying step
 * never asks which rows were given. That step takes old values from its input and writes to a
 * copy, then checks the finished copy, because some lines are interpreted from all twelve values
 * together. Bad input and changes that cannot be expressed end in a thrown Stop, so no partial
 * result is returned.
 */
#include "tools/stats/simulation/scenario.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

#include "records/calendar.h"
#include "textio/stop.h"
#include "tools/stats/base/input_lines.h"

namespace kova::stats {

namespace {

// Blanks, tabs and double quotes come off both ends in any mixture. Quotes have no CSV meaning
// here: splitCsv has already cut at each comma, even one between quotes.
std::string trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '"')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '"')) s.remove_suffix(1);
  return std::string(s);
}

// The cast to unsigned char is needed because tolower is undefined for negative values, which a
// plain char may hold.
std::string lowered(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A line with n commas gives n + 1 cells, so "1,2," gives three with the last one empty. The field
// count check in parseClimateChange relies on this.
std::vector<std::string> splitCsv(const std::string& line) {
  std::vector<std::string> cells;
  size_t start = 0;
  while (true) {
    size_t comma = line.find(',', start);
    cells.push_back(trimmed(std::string_view(line).substr(start, comma == std::string::npos ? comma : comma - start)));
    if (comma == std::string::npos) return cells;
    start = comma + 1;
  }
}

// Trimming before the '#' test lets a comment line be indented or quoted.
bool isBlankLine(const std::string& line) {
  return line.find_first_not_of(" \t") == std::string::npos || trimmed(line).starts_with('#');
}

// The order is shared by kColumnNames, kRequired and the targets table in parseClimateChange.
// Columns from kPrecipitationFactor on are parsed as factors, so a new shift column belongs before
// it and a new factor after it.
enum Column { kMonth, kTmaxDelta, kTminDelta, kPrecipitationFactor, kWetDaysFactor, kSdFactor, kColumnCount };
constexpr const char* kColumnNames[kColumnCount] = {"month",           "tmax_delta",      "tmin_delta",
                                                    "precipitation_factor", "wet_days_factor",
                                                    "temperature_sd_factor"};
constexpr bool kRequired[kColumnCount] = {true, true, true, true, false, false};

// Shifts may lie from -100 to 100 inclusive, while factors have to be above 0 and have no upper
// limit but the range of a float.
float parseNumber(const std::string& source, int line, const std::string& column, const std::string& text,
                  bool factor) {
  double v = 0.0;
  const char* begin = text.data();
  // from_chars takes a minus sign but no plus, so a shift written as "+1.5" needs its sign
  // skipped.
  if (!text.empty() && text[0] == '+') ++begin;
  auto [end, ec] = std::from_chars(begin, text.data() + text.size(), v);
  // Comparing `end` with the end of the text refuses trailing characters, as in "1.5C". The finite
  // test is needed because from_chars accepts "inf" and "nan".
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v))
    throw Stop::atLine(ExitStatus::kBadInput, source, line, column + " is not a number: '" + text + "'");
  if (factor && !(v > 0.0))
    throw Stop::atLine(ExitStatus::kBadInput, source, line, column + " must be above 0, not " + text);
  // A value such as 1e39 is finite as a double but not as a float.
  if (!std::isfinite(static_cast<float>(v)))
    throw Stop::atLine(ExitStatus::kBadInput, source, line, column + " of " + text + " is too large for a 32-bit real");
  if (!factor && std::fabs(v) > 100.0)
    throw Stop::atLine(ExitStatus::kBadInput, source, line, column + " of " + text + " C is out of range");
  return static_cast<float>(v);
}

// The plus flag shows the direction of a shift even when it is positive: 1.5 with two decimals
// gives "+1.50".
std::string signedText(float v, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%+.*f", decimals, static_cast<double>(v));
  return text;
}
std::string plainText(float v, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(v));
  return text;
}

float largest(const MonthlyValues& v) { return *std::max_element(v.values.begin(), v.values.end()); }

const char* kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};

}  // namespace

// The header row fixes where each column stands, the rows are collected into `all` and `own`, and
// the two are merged only at the end. The rows can therefore come in any order, with `all` before
// or after the single months.
ClimateChange parseClimateChange(const std::string& source, const std::vector<std::string>& lines) {
  size_t header = 0;
  while (header < lines.size() && isBlankLine(lines[header])) ++header;
  if (header == lines.size()) throw Stop::atLine(ExitStatus::kBadInput, source, 1, "empty file, expected a header row");
  // Maps each Column to its position in a row, or -1 when the header lacks it. With a header
  // starting "tmin_delta,month", index[kTminDelta] is 0 and index[kMonth] is 1.
  std::array<int, kColumnCount> index;
  index.fill(-1);
  const std::vector<std::string> names = splitCsv(lines[header]);
  const int headerLine = static_cast<int>(header) + 1;
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string name = lowered(names[i]);
    auto known = std::find_if(std::begin(kColumnNames), std::end(kColumnNames),
                              [&](const char* n) { return name == n; });
    // An unknown name is refused rather than skipped, since a misspelt optional column would
    // otherwise silently mean no change. An empty name, as after a trailing comma, is refused too.
    if (known == std::end(kColumnNames))
      throw Stop::atLine(ExitStatus::kBadInput, source, headerLine,
                         "unknown column '" + names[i] +
                             "' (columns: month, tmax_delta, tmin_delta, precipitation_factor, wet_days_factor, "
                             "temperature_sd_factor)");
    const size_t c = static_cast<size_t>(known - std::begin(kColumnNames));
    if (index[c] >= 0)
      throw Stop::atLine(ExitStatus::kBadInput, source, headerLine, "column " + name + " appears twice");
    index[c] = static_cast<int>(i);
  }
  // Past this check the required columns have valid positions. Optional ones may still be -1 and
  // must be tested before cell() is used on them.
  for (int c = 0; c < kColumnCount; ++c)
    if (kRequired[c] && index[static_cast<size_t>(c)] < 0)
      throw Stop::atLine(ExitStatus::kBadInput, source, headerLine, std::string("no column ") + kColumnNames[c]);

  // The optionals tell a month without a row from a row that asks for no change, which both the
  // duplicate checks and the merge need.
  std::optional<MonthChange> all;
  std::array<std::optional<MonthChange>, 12> own;
  for (size_t l = header + 1; l < lines.size(); ++l) {
    if (isBlankLine(lines[l])) continue;
    const int lineNumber = static_cast<int>(l) + 1;
    const std::vector<std::string> cells = splitCsv(lines[l]);
    // Equal counts also keep cell() within bounds, because the positions in `index` come from the
    // header.
    if (cells.size() != names.size())
      throw Stop::atLine(ExitStatus::kBadInput, source, lineNumber,
                         std::to_string(cells.size()) + " fields where the header has " + std::to_string(names.size()));
    auto cell = [&](int c) -> const std::string& { return cells[static_cast<size_t>(index[static_cast<size_t>(c)])]; };
    MonthChange change;
    // Follows the order of Column. The month has no target because it is not stored as a number,
    // so the loop below starts at 1.
    float* targets[kColumnCount] = {nullptr,
                                    &change.tmaxDelta,
                                    &change.tminDelta,
                                    &change.precipitationFactor,
                                    &change.wetDaysFactor,
                                    &change.temperatureSdFactor};
    for (int c = 1; c < kColumnCount; ++c) {
      if (index[static_cast<size_t>(c)] < 0) continue;
      const std::string& text = cell(c);
      if (text.empty()) {
        if (kRequired[c])
          throw Stop::atLine(ExitStatus::kBadInput, source, lineNumber, std::string(kColumnNames[c]) + " is blank");
        // The default factor of 1 in MonthChange stays in force.
        continue;
      }
      *targets[c] = parseNumber(source, lineNumber, kColumnNames[c], text, c >= kPrecipitationFactor);
    }
    const std::string month = lowered(cell(kMonth));
    if (month == "all") {
      if (all) throw Stop::atLine(ExitStatus::kBadInput, source, lineNumber, "a second row for all months");
      all = change;
      continue;
    }
    // The whole cell must be an integer: "3.0" is refused, while "03" counts as month 3 and
    // clashes with a row for "3".
    int m = 0;
    auto [end, ec] = std::from_chars(month.data(), month.data() + month.size(), m);
    if (month.empty() || ec != std::errc() || end != month.data() + month.size() || m < 1 || m > 12)
      throw Stop::atLine(ExitStatus::kBadInput, source, lineNumber,
                         "month must be 1 to 12 or all, not '" + cell(kMonth) + "'");
    if (own[static_cast<size_t>(m - 1)])
      throw Stop::atLine(ExitStatus::kBadInput, source, lineNumber, "a second row for month " + month);
    own[static_cast<size_t>(m - 1)] = change;
  }
  if (!all && std::none_of(own.begin(), own.end(), [](const auto& c) { return c.has_value(); }))
    throw Stop::atLine(ExitStatus::kBadInput, source, static_cast<int>(lines.size()),
                       "no change rows after the header");
  ClimateChange result;
  // A month's own row replaces the `all` row as a whole, not cell by cell. If `all` has a
  // wet_days_factor of 1.2 and the row for June leaves it blank, June gets 1, not 1.2.
  for (int m = 1; m <= 12; ++m) {
    const auto& o = own[static_cast<size_t>(m - 1)];
    result[m] = o ? *o : all ? *all : MonthChange{};
  }
  return result;
}

ClimateChange readClimateChange(const std::string& path) { return parseClimateChange(path, readInputLines(path)); }

StatisticsFile applyClimateChange(const StatisticsFile& in, const ClimateChange& change, const std::string& source,
                                  std::vector<std::string>& warnings) {
  // Lines the loop below does not assign, such as the skew, keep their values through this copy.
  StatisticsFile out = in;
  // The line constants serve as the line numbers in the messages, so they have to match the lines'
  // places in the file.
  auto fail = [&](int line, int month, const std::string& what) {
    throw Stop::atLine(ExitStatus::kBadInput, source, line, std::string(kMonthNames[month - 1]) + ": " + what);
  };
  // Lines whose kind kova decides from all twelve values at once.
  const bool dewPoints = largest(in.line(kHumidityLine)) > 1.0f;
  // As with the dew points, the largest month decides for the whole line: a single value of 12
  // makes a January value of 0.4 count as mm too.
  const bool halfHourMm = largest(in.line(kHalfHourRainLine)) >= 1.0f;

  for (int m = 1; m <= 12; ++m) {
    const MonthChange& c = change[m];
    // Temperatures.
    const float tmx = in.line(kTmaxLine)[m], tmn = in.line(kTminLine)[m];
    const float hi = in.line(kTmaxSpreadLine)[m], lo = in.line(kTminSpreadLine)[m];
    // Decided for each month by itself: 35 and -5 differ by 40 and are extremes, 4.2 and 3.1
    // differ by 1.1 and are standard deviations.
    const bool extremes = hi - lo > 10.0f;
    out.line(kTmaxLine)[m] = tmx + c.tmaxDelta;
    out.line(kTminLine)[m] = tmn + c.tminDelta;
    if (extremes) {
      // The distance from the old mean is scaled and set onto the new mean, so the mean has to be
      // written first. With a mean of 20, an extreme of 35, a shift of 2 and a factor of 1.1 this
      // gives 22 + 15 * 1.1 = 38.5.
      out.line(kTmaxSpreadLine)[m] = out.line(kTmaxLine)[m] + (hi - tmx) * c.temperatureSdFactor;
      out.line(kTminSpreadLine)[m] = out.line(kTminLine)[m] - (tmn - lo) * c.temperatureSdFactor;
    } else {
      // A shift of the mean leaves a standard deviation as it is, so only the factor acts.
      out.line(kTmaxSpreadLine)[m] = hi * c.temperatureSdFactor;
      out.line(kTminSpreadLine)[m] = lo * c.temperatureSdFactor;
    }
    // The test on the input is repeated on the result. Extremes of 21 and 9 around means of 16 and
    // 14 become 18.5 and 11.5 with a factor of 0.5, only 7 apart, and are refused.
    if ((out.line(kTmaxSpreadLine)[m] - out.line(kTminSpreadLine)[m] > 10.0f) != extremes)
      fail(kTmaxSpreadLine, m,
           extremes ? "the changed extremes lie within 10 C of each other and would be read as standard deviations"
                    : "the changed standard deviations differ by more than 10 C and would be read as extremes");
    // A line of relative humidity is left unchanged.
    if (dewPoints) out.line(kHumidityLine)[m] += (c.tmaxDelta + c.tminDelta) * 0.5f;

    // Occurrence: PW/D, PW/W and the number of wet days move together.
    const int days = kMonthLength(m);  // February counts 29, as kova counts it here
    const float p = in.line(kWetAfterDryLine)[m], q = in.line(kWetAfterWetLine)[m];
    const float wetDays = in.line(kWetDaysLine)[m];
    if (c.wetDaysFactor != 1.0f) {
      if (q > p && p > 0.0f) {
        // kova keeps these probabilities and derives the wet days from them.
        const float share = p / ((1.0f - q) + p);
        // Worked example: PW/D 0.2 and PW/W 0.6 give a share of 0.2 / 0.6 = 1/3 and a persistence
        // of 0.4. A factor of 1.2 raises the share to 0.4, so PW/D becomes 0.4 * 0.6 = 0.24 and
        // PW/W 0.64, and 0.24 / (0.36 + 0.24) is 0.4 again.
        const float persistence = q - p;
        const float newShare = share * c.wetDaysFactor;
        if (!(newShare < 1.0f))
          fail(kWetAfterDryLine, m,
               "wet_days_factor " + plainText(c.wetDaysFactor, 3) + " makes more days wet than the month has");
        // Solves the share formula for PW/D with the difference held fixed, as its denominator
        // equals 1 - persistence. A share below 1 also keeps the new PW/W below 1.
        const float newP = newShare * (1.0f - persistence);
        out.line(kWetAfterDryLine)[m] = newP;
        out.line(kWetAfterWetLine)[m] = newP + persistence;
        out.line(kWetDaysLine)[m] = wetDays * c.wetDaysFactor;
      } else {
        // kova replaces these probabilities from the wet days and BTA.
        if (wetDays <= 0.0f)
          warnings.push_back(std::string(kMonthNames[m - 1]) +
                             ": no wet-day frequency (PW/D, PW/W or wet days) to change; the wet days stay");
        const float newWetDays = wetDays * c.wetDaysFactor;
        // The limit itself is refused: 25 wet days in April times 1.2 reach 30, which is not below
        // 30.
        if (!(newWetDays < static_cast<float>(days)))
          fail(kWetDaysLine, m,
               "wet_days_factor " + plainText(c.wetDaysFactor, 3) + " makes more days wet than the month has");
        out.line(kWetDaysLine)[m] = newWetDays;
      }
    }

    // Amounts: the month's total, and the amount per wet day with it.
    const float amountFactor = c.precipitationFactor / c.wetDaysFactor;
    out.line(kPrecipitationLine)[m] = in.line(kPrecipitationLine)[m] * c.precipitationFactor;
    out.line(kRainSdLine)[m] = in.line(kRainSdLine)[m] * amountFactor;
    if (halfHourMm) out.line(kHalfHourRainLine)[m] = in.line(kHalfHourRainLine)[m] * amountFactor;
  }
  // A change too large for the file: a value that is no finite number, or
  // one wider than its 10 columns, would be refused by kova.
  for (int n = StatisticsFile::kFirstLine; n <= StatisticsFile::kLastLine; ++n)
    for (int m = 1; m <= 12; ++m) {
      // Unchanged lines are checked as well, so a value that was already too large in the input
      // also stops here.
      const float v = out.line(n)[m];
      if (!std::isfinite(v) || std::fabs(v) >= kLargestWritableValue) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
        fail(n, m, std::string("the change makes the value ") + text + ", which the statistics file cannot hold");
      }
    }
  // Has to wait until all months are changed, since one month above the limit is enough to keep
  // the line's kind. The opposite switch cannot happen, because lines of the other kind are not
  // altered.
  if (dewPoints && !(largest(out.line(kHumidityLine)) > 1.0f))
    throw Stop::atLine(ExitStatus::kBadInput, source, kHumidityLine,
                       "the changed dew points are all 1 C or below and would be read as relative humidity");
  if (halfHourMm && !(largest(out.line(kHalfHourRainLine)) >= 1.0f))
    throw Stop::atLine(ExitStatus::kBadInput, source, kHalfHourRainLine,
                       "the changed half-hour rainfalls are all below 1 mm and would be read as fractions");
  return out;
}

std::string describeChange(const ClimateChange& change) {
  auto describe = [](const MonthChange& c) {
    return "TMAX " + signedText(c.tmaxDelta, 2) + " C, TMIN " + signedText(c.tminDelta, 2) + " C, PRECIPITATION X" +
           plainText(c.precipitationFactor, 3) + ", WET DAYS X" + plainText(c.wetDaysFactor, 3) +
           ", TEMPERATURE SD X" + plainText(c.temperatureSdFactor, 3);
  };
  // Compares the resolved months, so twelve equal rows are described just like a single `all` row.
  const bool uniform = std::all_of(change.months.begin(), change.months.end(),
                                   [&](const MonthChange& c) { return c == change.months[0]; });
  return uniform ? describe(change.months[0]) : std::string("CHANGES BY MONTH");
}

}  // namespace kova::stats
