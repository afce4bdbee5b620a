#pragma once

#include "generator/random_streams.h"
#include "records/day_state.h"
#include "records/station_parameters.h"

namespace kova {

// Decides whether the day is wet (first-order Markov chain on wetState) and
// draws the wet day's amount. knownWet != 0 skips the decision.
void generatePrecipitation(int knownWet, const DayParameters& day, const StationParameters& station, int month,
                           RandomStreams& streams, NormalSource& rainNormal, DailyWeather& weather);

// Amounts below 0.1 mm make a dry day (precipitation 0, wetState 1); a wet
// day sets wetState 2 and records its amount, snow included.
void classifyWetDay(DailyWeather& weather);

// The skewed normal amount of the standard normal deviate z; g is skew / 6.
// Never below 0.01.
float skewedNormalAmount(float g, float z, float sd, float skew, float mean);

}  // namespace kova
