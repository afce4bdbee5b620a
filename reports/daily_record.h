#pragma once

#include <string>

#include "formats/daily_record.h"
#include "records/day_state.h"
#include "records/station_parameters.h"
#include "reports/run_banner.h"

namespace kova {

class OutputFile;

// Where the station trailer of the first year's day 15 takes its values.
struct DailyTrailer {
  const std::string* runName;  // right-adjusted, 20 characters
  const StationParameters* station;
  const RunClock* clock;

  DailyTrailerValues values() const {
    return {*runName, station->latitude, station->longitude, station->elevation, clock->year, clock->month, clock->day};
  }
};

// One record of the daily output file (formats/daily_record.h).
inline void writeDailyRecord(OutputFile& daily, const DailyRecordValues& day, const DailyTrailer& trailer,
                             bool withTrailer) {
  if (!withTrailer) {
    daily_record::write(daily, day);
    return;
  }
  daily_record::writeWithTrailer(daily, day, trailer.values());
}
inline void writeDailyRecord(OutputFile& daily, const SimulationClock& clock, const DailyWeather& weather,
                             const DailyTrailer& trailer, bool withTrailer) {
  writeDailyRecord(daily, dailyRecordValues(clock, weather), trailer, withTrailer);
}

}  // namespace kova
