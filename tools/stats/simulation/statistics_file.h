#pragma once

#include <array>
#include <string>
#include <vector>

#include "records/monthly_values.h"

namespace kova::stats {

// A monthly statistics file as kova reads it: two free-text header lines,
// then lines 3 to 16 of twelve monthly values, January first. Values are
// the floats kova reads (a blank field is 0); lines after 16 are not kept.
struct StatisticsFile {
  static constexpr int kFirstLine = 3;
  static constexpr int kLastLine = 16;

  std::string header1, header2;
  std::array<MonthlyValues, kLastLine - kFirstLine + 1> values;

  // REQUIRES: kFirstLine <= number <= kLastLine.
  MonthlyValues& line(int number) { return values[static_cast<size_t>(number - kFirstLine)]; }
  const MonthlyValues& line(int number) const { return values[static_cast<size_t>(number - kFirstLine)]; }
};

// The lines by their meaning.
inline constexpr int kTmaxLine = 3, kTminLine = 4, kTmaxSpreadLine = 5, kTminSpreadLine = 6, kPrecipitationLine = 7,
                     kRainSdLine = 8, kRainSkewLine = 9, kWetAfterDryLine = 10, kWetAfterWetLine = 11,
                     kWetDaysLine = 12, kHalfHourRainLine = 13, kRadiationLine = 14, kHumidityLine = 15,
                     kWindSpeedLine = 16;

// Reads the file with kova's rules: the layout probe on line 3 chooses the
// wide (12F10.0) or narrow (12F6.0) layout. Throws Stop naming the
// file and line for a missing line or a field that is no number.
StatisticsFile readStatisticsFile(const std::string& path);
StatisticsFile parseStatisticsFile(const std::string& source, const std::vector<std::string>& lines);

// The file in the wide layout with CR LF line ends. Each value is written
// with the fewest digits that read back as the same float, so writing and
// reading again loses nothing; a value of exactly 0 is a blank field, which
// kova reads the same way.
std::string formatStatistics(const StatisticsFile& file);

}  // namespace kova::stats
