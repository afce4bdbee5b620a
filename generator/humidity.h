#pragma once

#include <array>

#include "generator/random_streams.h"
#include "records/day_state.h"

namespace kova {

// Draws the day's relative humidity around the wet/dry-adjusted mean.
void generateRelativeHumidity(float rhMeanAdj, RandomStreams& streams, DailyWeather& weather);

// The range of the humidity draw around a mean m: from m (1 - e^-m) to
// m - (m - 1) e^(m - 1).
struct HumidityBounds {
  float mean;
  float lower;
  float upper;
};
HumidityBounds humidityBoundsOf(float rhMeanAdj);
// The same draw with the bounds given.
void generateRelativeHumidity(const HumidityBounds& bounds, RandomStreams& streams, DailyWeather& weather);

// The bounds of the means a run has seen: a run's mean humidity takes one of
// two values a month (wet or dry day), so a few entries keep nearly every
// day's bounds. An entry holds humidityBoundsOf's own result for the mean
// with exactly those bits.
class HumidityBoundsMemo {
 public:
  const HumidityBounds& of(float rhMeanAdj);

 private:
  static constexpr int kEntries = 64;
  struct Entry {
    bool made = false;
    HumidityBounds bounds;
  };
  std::array<Entry, kEntries> entries_{};
};

// A triangular draw on (lo, hi) with peak at mode, rescaled so that the
// distribution's mean becomes the mode; 1.0 and above give 0.99.
float triangularDraw(float lo, float mode, float hi, int slot, RandomStreams& streams);

// The relative humidity of a dew point at a mean air temperature (both in
// degrees C), capped at 0.99.
float relativeHumidityOfDewPoint(float dewPoint, float meanTemperature);

// Saturation vapour pressure in kPa of an air temperature in kelvin.
float saturationVapourPressure(float kelvin);

}  // namespace kova
