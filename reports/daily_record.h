#pragma once

#include <cstdint>
#include <string>

#include "records/day_state.h"
#include "records/station_parameters.h"
#include "reports/run_banner.h"

namespace kova {

class OutputFile;

// What the station trailer of the first year's day 15 shows besides the day.
struct DailyTrailer {
  const std::string* runName;  // right-adjusted, 20 characters
  const StationParameters* station;
  const RunClock* clock;
};

// What a day's record shows, in its order.
struct DailyRecordValues {
  std::int32_t year, month, dayOfMonth;
  float radiation, tmax, tmin, precipitation, relativeHumidity, windSpeed;
};

inline DailyRecordValues dailyRecordValues(const SimulationClock& clock, const DailyWeather& w) {
  return {clock.year,  clock.month, clock.dayOfMonth,        w.radiation,       w.tmax,
          w.tmin,      w.recordedPrecipitation, w.relativeHumidity, w.windSpeed};
}

// One record of the daily output file, in the measured daily weather
// file's columns, so a run's output can feed another run.
void writeDailyRecord(OutputFile& daily, const DailyRecordValues& day, const DailyTrailer& trailer, bool withTrailer);
inline void writeDailyRecord(OutputFile& daily, const SimulationClock& clock, const DailyWeather& weather,
                             const DailyTrailer& trailer, bool withTrailer) {
  writeDailyRecord(daily, dailyRecordValues(clock, weather), trailer, withTrailer);
}

}  // namespace kova
