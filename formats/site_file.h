#pragma once

#include <string_view>

#include "formats/field_columns.h"

// The site file: three title lines, the run parameters (line 4), the
// site's coordinates and constants (line 5) and, for a run that takes
// measured weather, the name of its daily weather file (line 6). Its
// notations and the meaning of each field live here, for kova's reader
// (inputs/site_lines.h), the shard planner, kova --check and kova-stats,
// which writes and edits site files.
namespace kova {

class Layout;

namespace site_file {

inline constexpr int kTitleLines = 3;
inline constexpr int kRunParametersLine = 4;
inline constexpr int kCoordinatesLine = 5;
inline constexpr int kDailyWeatherFileLine = 6;

inline constexpr std::string_view kTitleNotation = "(A80)";
inline constexpr std::string_view kRunParametersNotation = "(20I4)";
inline constexpr std::string_view kCoordinatesNotation = "(10F8.2)";
inline constexpr std::string_view kDailyWeatherFileNotation = "(A20)";

// The fields of line 4, in order.
enum class RunField {
  kYears,
  kBeginYear,
  kBeginMonth,
  kBeginDay,
  kUnused,
  kInputVariablesCode,
  kGeneratorCycles,
  kIgnoreLeapYears
};
inline constexpr int kRunFields = 8;
// The fields of line 5, in order.
enum class CoordinateField { kLatitude, kLongitude, kAlphaAdjustment, kElevation, kP5mxYears, kBTA, kEXPK, kWindPower };
inline constexpr int kCoordinateFields = 8;

inline constexpr auto kRunColumns = formats::fieldColumnsTable<kRunFields>(kRunParametersNotation);
inline constexpr auto kCoordinateColumns = formats::fieldColumnsTable<kCoordinateFields>(kCoordinatesNotation);
constexpr FieldColumns columnsOf(RunField f) { return kRunColumns[static_cast<size_t>(f)]; }
constexpr FieldColumns columnsOf(CoordinateField f) { return kCoordinateColumns[static_cast<size_t>(f)]; }
inline constexpr FieldColumns kDailyWeatherFileColumns = formats::fieldColumns(kDailyWeatherFileNotation, 0);

const Layout& titleLayout();
const Layout& runParameterLayout();
const Layout& coordinatesLayout();
const Layout& dailyWeatherFileNameLayout();

}  // namespace site_file
}  // namespace kova
