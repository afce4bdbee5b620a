#pragma once

#include "generator/fitted_rainfall.h"
#include "generator/network_field.h"
#include "records/day_state.h"
#include "records/station_parameters.h"

namespace kova {

// generatePrecipitation (precipitation.h) of a network station: the same
// decision and the same amount forms, with the network's uniform number
// for the decision and its deviate for the amount in place of the
// station's own streams. The skewed normal form takes the field's normal
// deviate itself, so it pairs no uniform number with the one before.
//
// A station with fitted wet-day amounts (`fitted`, with the day's
// interpolation `weight`) takes its amount by inversion of its fitted
// distribution at the field's uniform number of the amount deviate.
void generateSharedPrecipitation(const SharedDraws& draws, const DayParameters& day, const StationParameters& station,
                                 int month, DailyWeather& weather, const FittedRainfall* fitted = nullptr,
                                 const InterpolationWeight* weight = nullptr);

}  // namespace kova
