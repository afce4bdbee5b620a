#pragma once

#include <array>
#include <string>
#include <vector>

#include "formats/statistics_file.h"
#include "records/monthly_values.h"

namespace kova::stats {

// A monthly statistics file (formats/statistics_file.h) as kova reads it:
// the two header lines and the lines of monthly values. Values are the
// floats kova reads (a blank field is 0); lines after the last are not kept.
struct StatisticsFile {
  static constexpr int kFirstLine = statistics_file::kFirstLine;
  static constexpr int kLastLine = statistics_file::kLastLine;

  std::string header1, header2;
  std::array<MonthlyValues, kLastLine - kFirstLine + 1> values;

  // REQUIRES: kFirstLine <= number <= kLastLine.
  MonthlyValues& line(int number) { return values[static_cast<size_t>(number - kFirstLine)]; }
  const MonthlyValues& line(int number) const { return values[static_cast<size_t>(number - kFirstLine)]; }
};

// The lines by their meaning, as numbers.
using statistics_file::Line;
inline constexpr int kTmaxLine = statistics_file::number(Line::kTmax), kTminLine = statistics_file::number(Line::kTmin),
                     kTmaxSpreadLine = statistics_file::number(Line::kTmaxSpread),
                     kTminSpreadLine = statistics_file::number(Line::kTminSpread),
                     kPrecipitationLine = statistics_file::number(Line::kPrecipitation),
                     kRainSdLine = statistics_file::number(Line::kRainSd),
                     kRainSkewLine = statistics_file::number(Line::kRainSkew),
                     kWetAfterDryLine = statistics_file::number(Line::kWetAfterDry),
                     kWetAfterWetLine = statistics_file::number(Line::kWetAfterWet),
                     kWetDaysLine = statistics_file::number(Line::kWetDays),
                     kHalfHourRainLine = statistics_file::number(Line::kHalfHourRain),
                     kRadiationLine = statistics_file::number(Line::kRadiation),
                     kHumidityLine = statistics_file::number(Line::kHumidity),
                     kWindSpeedLine = statistics_file::number(Line::kWindSpeed);

// Reads the file with kova's rules: the layout probe chooses the wide or
// narrow layout. Throws Stop naming the
// file and line for a missing line or a field that is no number.
StatisticsFile readStatisticsFile(const std::string& path);
StatisticsFile parseStatisticsFile(const std::string& source, const std::vector<std::string>& lines);

// The file in the wide layout with CR LF line ends. Each value is written
// with the fewest digits that read back as the same float, so writing and
// reading again loses nothing; a value of exactly 0 is a blank field, which
// kova reads the same way.
std::string formatStatistics(const StatisticsFile& file);

}  // namespace kova::stats
