#include "tools/stats/simulation/station_files.h"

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

std::string period(const MonthlySummary& s) {
  return isoDate(s.first) + " TO " + isoDate(s.last) + ", " + std::to_string(s.daysUsed) + " DAYS USED";
}

}  // namespace

std::string formatStatisticsFile(const MonthlySummary& s, const std::string& stationName) {
  return formatStatisticsFile(s, stationName, {});
}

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
  constexpr int kWidth = 10;
  const int kDecimals = options.decimals;
  std::string out;
  appendHeader(out, stationName);
  appendHeader(out, options.secondHeader.empty() ? "OBSERVED " + period(s) + "; WIDE LAYOUT 12F10.0; WET DAY >= 0.1 MM"
                                                 : options.secondHeader);
  for (const MonthlyField* field : {&s.TMX, &s.TMN, &s.SDMX, &s.SDMN, &s.PRCP, &s.SDRF, &s.SKRF, &s.PWD, &s.PWW,
                                    &s.DAYP})
    appendMonthly(out, *field, kWidth, kDecimals);
  appendMonthly(out, MonthlyField{}, kWidth, kDecimals);  // line 13: no half-hour rainfall in daily data
  appendMonthly(out, s.RAD, kWidth, kDecimals);
  appendMonthly(out, s.dewPoint.any() ? s.dewPoint : s.humidity, kWidth, kDecimals);
  appendMonthly(out, s.WSPD, kWidth, kDecimals);
  return out;
}

std::string formatWindFile(const MonthlySummary& s, const std::string& stationName) {
  constexpr int kWidth = 6;
  constexpr int kDecimals = 2;
  bool directions = false;
  for (const MonthlyField& f : s.direction) directions = directions || f.any();
  std::string out;
  appendHeader(out, stationName);
  appendHeader(out, "MEAN SPEED M/S, " + period(s) + "; " +
                        (directions ? "16 DIRECTIONS IN PERCENT FROM N CLOCKWISE"
                                    : "NO DIRECTION DATA: EQUAL FREQUENCIES 6.25 PERCENT"));
  appendMonthly(out, s.WSPD, kWidth, kDecimals);
  MonthlyField equal;
  for (int m = 1; m <= 12; ++m) equal[m] = 100.0f / static_cast<float>(kDirectionClasses);
  for (const MonthlyField& f : s.direction) appendMonthly(out, directions ? f : equal, kWidth, kDecimals);
  return out;
}

}  // namespace kova::stats
