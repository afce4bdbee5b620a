/*
 * Formats a monthly summary as the statistics file and the wind file. Both start with two
 * free-text header lines, followed by lines of twelve fixed-width fields, one for each month. Data
 * lines carry no labels, so a line without data is still written, as an empty one, to keep the
 * following lines in place. Months without wind speed stay blank unless fillMissingWind has been
 * run on the summary before formatting.
 */
#include "tools/stats/simulation/station_files.h"

#include "formats/statistics_file.h"
#include "formats/wind_file.h"
#include "textio/layout.h"
#include "textio/stop.h"

namespace kova::stats {

namespace {

// Free-text header lines stay within the data lines' 120 columns.
constexpr size_t kHeaderWidth = 120;

void appendHeader(std::string& out, std::string text) {
  if (text.size() > kHeaderWidth) text.resize(kHeaderWidth);
  out += text;
  out += "\r\n";
}

// Twelve fields of `width` columns with `decimals` decimals; an empty month
// is a blank field. Trailing blanks are dropped: short lines read as blanks.
void appendMonthly(std::string& out, const MonthlyField& field, int width, int decimals) {
  std::string line;
  // A missing month takes up its full width so that later months stay in their own columns.
  for (int m = 1; m <= 12; ++m) {
    if (field[m])
      appendReal(line, *field[m], width, decimals);
    else
      line.append(static_cast<size_t>(width), ' ');
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  out += line;
  out += "\r\n";
}

// What each line of the statistics file takes from the summary; none for
// the half-hour rainfall, which daily data do not give.
const MonthlyField* statisticsLineOf(const MonthlySummary& s, statistics_file::Line line) {
  using statistics_file::Line;
  // Without a default case, compilers can warn when a new Line value is not handled.
  switch (line) {
    case Line::kTmax: return &s.TMX;
    case Line::kTmin: return &s.TMN;
    case Line::kTmaxSpread: return &s.SDMX;
    case Line::kTminSpread: return &s.SDMN;
    case Line::kPrecipitation: return &s.PRCP;
    case Line::kRainSd: return &s.SDRF;
    case Line::kRainSkew: return &s.SKRF;
    case Line::kWetAfterDry: return &s.PWD;
    case Line::kWetAfterWet: return &s.PWW;
    case Line::kWetDays: return &s.DAYP;
    case Line::kHalfHourRain: return nullptr;
    case Line::kRadiation: return &s.RAD;
    // One month with a dew point makes the whole line dew points. Months lacking one are then
    // blank and not filled from the humidity, as the two kinds must not mix in one line.
    case Line::kHumidity: return s.dewPoint.any() ? &s.dewPoint : &s.humidity;
    case Line::kWindSpeed: return &s.WSPD;
  }
  return nullptr;
}

std::string period(const MonthlySummary& s) {
  return isoDate(s.first) + " TO " + isoDate(s.last) + ", " + std::to_string(s.daysUsed) + " DAYS USED";
}

}  // namespace

std::string formatStatisticsFile(const MonthlySummary& s, const std::string& stationName) {
  return formatStatisticsFile(s, stationName, {});
}

// Changes the summary in place, so both files get the filled speeds. Measured months are kept, and
// the returned count lets the caller report the filling; a second call returns 0.
int fillMissingWind(MonthlySummary& s) {
  int filled = 0;
  for (int m = 1; m <= 12; ++m)
    if (!s.WSPD[m]) {
      s.WSPD[m] = kDefaultWindSpeed;
      ++filled;
    }
  return filled;
}

std::string formatStatisticsFile(const MonthlySummary& s, const std::string& stationName,
                                 const StatisticsFileOptions& options) {
  constexpr int kWidth = statistics_file::fieldWidth(StatisticsLayout::kWide);
  const int kDecimals = options.decimals;
  std::string out;
  appendHeader(out, stationName);
  appendHeader(out, options.secondHeader.empty()
                        ? "OBSERVED " + period(s) + "; " + statistics_file::layoutTitle(StatisticsLayout::kWide) +
                              "; WET DAY >= 0.1 MM"
                        : options.secondHeader);
  // kLines sets the order of the lines. Where the summary has no field, an empty one is formatted
  // and gives a blank line.
  for (const statistics_file::LineEntry& line : statistics_file::kLines) {
    const MonthlyField* field = statisticsLineOf(s, line.line);
    appendMonthly(out, field != nullptr ? *field : MonthlyField{}, kWidth, kDecimals);
  }
  return out;
}

std::string formatWindFile(const MonthlySummary& s, const std::string& stationName) {
  // The width of the first month's field serves for all twelve.
  constexpr int kWidth = wind_file::monthColumns(1).width;
  constexpr int kDecimals = 2;  // the layout's own, so the file reads back as written
  bool directions = false;
  // A single value in any direction makes the whole file count as measured. Directions without
  // data are then blank lines and do not get the equal share.
  for (const MonthlyField& f : s.direction) directions = directions || f.any();
  std::string out;
  appendHeader(out, stationName);
  appendHeader(out, "MEAN SPEED M/S, " + period(s) + "; " +
                        (directions ? "16 DIRECTIONS IN PERCENT FROM N CLOCKWISE"
                                    : "NO DIRECTION DATA: EQUAL FREQUENCIES 6.25 PERCENT"));
  appendMonthly(out, s.WSPD, kWidth, kDecimals);
  MonthlyField equal;
  // With 16 classes this is 100 / 16 = 6.25. The header text above spells out both numbers and has
  // to follow any change of kDirectionClasses.
  for (int m = 1; m <= 12; ++m) equal[m] = 100.0f / static_cast<float>(kDirectionClasses);
  for (const MonthlyField& f : s.direction) appendMonthly(out, directions ? f : equal, kWidth, kDecimals);
  return out;
}

}  // namespace kova::stats
