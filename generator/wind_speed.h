#pragma once

#include "generator/random_streams.h"
#include "records/day_state.h"
#include "records/station_parameters.h"

namespace kova {

// Draws the day's mean wind speed: windScale[month] (-ln u)^windPower.
void generateWindSpeed(const StationParameters& station, int month, RandomStreams& streams, DailyWeather& weather);

}  // namespace kova
