#pragma once

#include "generator/random_streams.h"
#include "records/day_state.h"
#include "records/station_parameters.h"

namespace kova {

// Draws the half-hour fraction of the day's rain and sets peakRainRate and
// the day's EI value (at least 0).
void generateRainErosivity(const StationParameters& station, int month, RandomStreams& streams,
                           DailyWeather& weather);

// Melts part of the snow pack: sets snowMelt (0 .. snowWater) and lowers snowWater.
void meltSnow(DailyWeather& weather);

}  // namespace kova
