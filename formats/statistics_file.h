#pragma once

#include <array>
#include <string>
#include <string_view>

#include "formats/field_columns.h"
#include "records/monthly_values.h"
#include "records/station_parameters.h"

// The monthly statistics file: two free-text header lines, then fourteen
// lines of twelve monthly values, January first, in one of two layouts
// that the first ten columns of line 3 choose between. Its notations, the
// meaning of each line and the probe live here, for kova's reader
// (inputs/monthly_statistics.h), its check (kova --check) and kova-stats,
// which writes and reads the file.
namespace kova {

class Layout;

enum class StatisticsLayout { kWide, kNarrow };

namespace statistics_file {

inline constexpr std::string_view kWideNotation = "(12F10.0)";
inline constexpr std::string_view kNarrowNotation = "(12F6.0)";
// The columns of month `m` (1..12) in a line of `layout`.
inline constexpr auto kWideColumns = formats::fieldColumnsTable<12>(kWideNotation);
inline constexpr auto kNarrowColumns = formats::fieldColumnsTable<12>(kNarrowNotation);
constexpr FieldColumns monthColumns(StatisticsLayout layout, int m) {
  return (layout == StatisticsLayout::kWide ? kWideColumns : kNarrowColumns)[static_cast<size_t>(m - 1)];
}
constexpr int fieldWidth(StatisticsLayout layout) { return monthColumns(layout, 1).width; }

// The layout probe: the first ten characters of line 3 (padded with blanks)
// read as one number of the wide layout's first field decide the wide
// layout; a read error the narrow.
StatisticsLayout probe(std::string_view line3);
inline constexpr int kProbeLine = 3;
// Takes the probed characters from line 3, as wide as the wide field.
const Layout& probeLayout();
// The layout of every line of twelve monthly values.
const Layout& lineLayout(StatisticsLayout layout);
// What each layout is called in messages, such as "wide layout 12F10.0".
std::string layoutName(StatisticsLayout layout);
// The same in capitals, as header lines written by kova-stats show it.
std::string layoutTitle(StatisticsLayout layout);

inline constexpr int kHeaderLines = 2;

// The lines by their meaning, numbered from 1 as in the file.
enum class Line {
  kTmax = 3,
  kTmin,
  kTmaxSpread,
  kTminSpread,
  kPrecipitation,
  kRainSd,
  kRainSkew,
  kWetAfterDry,
  kWetAfterWet,
  kWetDays,
  kHalfHourRain,
  kRadiation,
  kHumidity,
  kWindSpeed
};
inline constexpr int kFirstLine = static_cast<int>(Line::kTmax);
inline constexpr int kLastLine = static_cast<int>(Line::kWindSpeed);
inline constexpr int kValueLines = kLastLine - kFirstLine + 1;
constexpr int number(Line line) { return static_cast<int>(line); }

// Each line, in file order, with the name the reports and messages give it
// and the StationParameters member it fills.
struct LineEntry {
  Line line;
  const char* name;
  MonthlyValues& (*member)(StationParameters&);
};
inline constexpr std::array<LineEntry, kValueLines> kLines = {{
    {Line::kTmax, "TMX", [](StationParameters& s) -> MonthlyValues& { return s.TMX; }},
    {Line::kTmin, "TMN", [](StationParameters& s) -> MonthlyValues& { return s.TMN; }},
    {Line::kTmaxSpread, "SDMX", [](StationParameters& s) -> MonthlyValues& { return s.SDMX; }},
    {Line::kTminSpread, "SDMN", [](StationParameters& s) -> MonthlyValues& { return s.SDMN; }},
    {Line::kPrecipitation, "PRCP", [](StationParameters& s) -> MonthlyValues& { return s.PRCP; }},
    {Line::kRainSd, "SDRF", [](StationParameters& s) -> MonthlyValues& { return s.SDRF(); }},
    {Line::kRainSkew, "SKRF", [](StationParameters& s) -> MonthlyValues& { return s.SKRF(); }},
    {Line::kWetAfterDry, "PW/D", [](StationParameters& s) -> MonthlyValues& { return s.PWD(); }},
    {Line::kWetAfterWet, "PW/W", [](StationParameters& s) -> MonthlyValues& { return s.PWW(); }},
    {Line::kWetDays, "DAYP", [](StationParameters& s) -> MonthlyValues& { return s.DAYP; }},
    {Line::kHalfHourRain, "ALPH", [](StationParameters& s) -> MonthlyValues& { return s.ALPH; }},
    {Line::kRadiation, "RAD", [](StationParameters& s) -> MonthlyValues& { return s.RAD; }},
    {Line::kHumidity, "TDP", [](StationParameters& s) -> MonthlyValues& { return s.TDP; }},
    {Line::kWindSpeed, "WSPD", [](StationParameters& s) -> MonthlyValues& { return s.statisticsWindSpeed; }},
}};
constexpr const LineEntry& entryOf(Line line) { return kLines[static_cast<size_t>(number(line) - kFirstLine)]; }

}  // namespace statistics_file
}  // namespace kova
