#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "formats/daily_record.h"
#include "formats/field_columns.h"
#include "records/day_state.h"
#include "textio/compiled_layout.h"
#include "textio/text_file.h"

// The daily extra file, NAME.XDY, written only when asked for (kova
// --daily-extra): the snow pack and rainfall erosivity of each day, which
// otherwise reach only the monthly tables of the summary report. One record
// per simulated day, in the daily record's date columns, so the two files
// line up record by record; kova-stats export reads it beside the .DLY.
namespace kova {

inline constexpr const char* kDailyExtraExtension = ".XDY";

// What a day's extra record shows, in its order.
struct DailyExtraValues {
  std::int32_t year, month, dayOfMonth;
  float snowfall;   // the day's precipitation that went into the snow pack, mm of water
  float snowWater;  // the snow pack at the end of the day, mm of water
  float snowMelt;   // mm of water
  float ei;         // the day's rainfall erosivity
};

inline DailyExtraValues dailyExtraValues(const SimulationClock& clock, const DailyWeather& w) {
  return {clock.year, clock.month, clock.dayOfMonth, w.snowfall, w.snowWater, w.snowMelt, w.ei};
}

// NAME.XDY of the run name (without its blanks).
std::string dailyExtraFileName(const std::string& runName);

namespace daily_extra_file {

// As wide as a plain daily record: the date, then four fields wide enough
// for a snow pack of many winters.
inline constexpr LayoutNotation kNotation{"(2X,3I4,4F9.2)"};
inline constexpr int kRecordLength = formats::recordLength(kNotation.view());
inline constexpr int kValueFields = 4;  // snowfall, snow water, snow melt, EI
inline constexpr FieldColumns kDateColumns{
    formats::fieldColumns(kNotation.view(), 0).first,
    formats::fieldColumns(kNotation.view(), 2).last() - formats::fieldColumns(kNotation.view(), 0).first + 1};
static_assert(kDateColumns.first == daily_record::kDateColumns.first &&
                  kDateColumns.width == daily_record::kDateColumns.width,
              "the extra file's records line up with the daily records by their dates");
inline constexpr auto kColumns = formats::fieldColumnsTable<3 + kValueFields>(kNotation.view());
// The date field `k` (0 year, 1 month, 2 day) and the value field `k`.
constexpr FieldColumns dateColumns(int k) { return kColumns[static_cast<std::size_t>(k)]; }
constexpr FieldColumns valueColumns(int k) { return kColumns[static_cast<std::size_t>(3 + k)]; }

inline void write(OutputFile& file, const DailyExtraValues& d) {
  static constexpr CompiledLayout<kNotation> kRecord;
  kRecord.write(file, d.year, d.month, d.dayOfMonth, d.snowfall, d.snowWater, d.snowMelt, d.ei);
}

}  // namespace daily_extra_file
}  // namespace kova
