#pragma once

#include <string_view>

#include "formats/field_columns.h"

// The monthly wind file: two header lines, the line of monthly mean wind
// speeds, then sixteen lines of the monthly shares of each direction (which
// the generator does not use), all in one layout. For kova's reader
// (inputs/wind_file.h), kova --check and kova-stats, which writes it.
namespace kova {

class Layout;

namespace wind_file {

inline constexpr int kHeaderLines = 2;
inline constexpr int kSpeedLine = 3;
inline constexpr int kDirectionLines = 16;
inline constexpr int kLines = kHeaderLines + 1 + kDirectionLines;

inline constexpr std::string_view kLineNotation = "(12F6.2,8X)";
// The columns of month `m` (1..12).
inline constexpr auto kMonthColumns = formats::fieldColumnsTable<12>(kLineNotation);
constexpr FieldColumns monthColumns(int m) { return kMonthColumns[static_cast<size_t>(m - 1)]; }

// The layout of the monthly means line and of each direction line.
const Layout& lineLayout();

}  // namespace wind_file
}  // namespace kova
