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

// The soil-surface temperature of the day: the mean of yesterday's and today's
// estimate, which is the mean air temperature moved by half the daily range
// in proportion to how far the radiation is from 14 MJ/m2 (per 20 MJ/m2).
float nextSurfaceTemperature(const DailyWeather& weather);

// The snow pack of the day. A day whose mean temperature is not above 0 C
// turns its precipitation into snowfall added to snowWater (precipitation
// becomes 0); a warmer day melts snow when the radiation is above 10 MJ/m2.
// True when the warmer day's rain and melt, 12.7 mm or more, are erosive.
bool updateSnowPack(DailyWeather& weather);

}  // namespace kova
