#pragma once

#include "generator/random_streams.h"
#include "records/day_state.h"
#include "records/station_parameters.h"

namespace kova {

// Decides whether the day is wet (a first-order Markov chain: the day's wet
// probability depends on the previous day's wet state) and, when it is, draws
// its amount. Sets precipitation and wetState.
void generatePrecipitation(const DayParameters& day, const StationParameters& station, int month,
                           RandomStreams& streams, NormalSource& rainNormal, DailyWeather& weather);
// The chain's decision alone: one uniform of the wet/dry slot.
bool drawWetDay(const DayParameters& day, RandomStreams& streams);
// Draws the amount of a day known to be wet, without the decision.
void generateWetDayAmount(const DayParameters& day, const StationParameters& station, int month,
                          RandomStreams& streams, NormalSource& rainNormal, DailyWeather& weather);

// Amounts below 0.1 mm make a dry day (precipitation 0); a wet day records
// its amount, snow included. Sets wetState.
void classifyWetDay(DailyWeather& weather);

// The skewed normal amount of the standard normal deviate z; g is skew / 6.
// Never below 0.01.
float skewedNormalAmount(float g, float z, float sd, float skew, float mean);

}  // namespace kova
