#pragma once

#include <cstdint>
#include <string>

#include "records/day_state.h"

namespace kova {

class OutputFile;

// The daily extra file, NAME.XDY, written only when asked for (kova
// --daily-extra): the snow pack and rainfall erosivity of each day, which
// otherwise reach only the monthly tables of the summary report. One record
// per simulated day, in the .DLY's date columns, so the two files line up
// record by record.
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

void writeDailyExtraRecord(OutputFile& file, const DailyExtraValues& day);

}  // namespace kova
