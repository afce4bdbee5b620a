#pragma once

#include "generator/random_streams.h"
#include "records/day_state.h"

namespace kova {

// Draws the day's relative humidity around the wet/dry-adjusted mean.
void generateRelativeHumidity(float rhMeanAdj, RandomStreams& streams, DailyWeather& weather);

// A triangular draw on (lo, hi) with peak at mode, rescaled so that the
// distribution's mean becomes the mode; 1.0 and above give 0.99.
float triangularDraw(float lo, float mode, float hi, int slot, RandomStreams& streams);

// The relative humidity of a dew point at a mean air temperature (both in
// degrees C), capped at 0.99.
float relativeHumidityOfDewPoint(float dewPoint, float meanTemperature);

// Saturation vapour pressure in kPa of an air temperature in kelvin.
float saturationVapourPressure(float kelvin);

}  // namespace kova
