#include "generator/humidity.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>

namespace kova {

HumidityBounds humidityBoundsOf(float rhMeanAdj) {
  float m = rhMeanAdj;
  float upper = m - (m - 1.0f) * std::exp(m - 1.0f);
  float lower = m * (1.0f - std::exp(-m));
  return {m, lower, upper};
}

void generateRelativeHumidity(const HumidityBounds& b, RandomStreams& streams, DailyWeather& weather) {
  weather.relativeHumidity = triangularDraw(b.lower, b.mean, b.upper, RandomStreams::kHumiditySlot, streams);
}

void generateRelativeHumidity(float rhMeanAdj, RandomStreams& streams, DailyWeather& weather) {
  generateRelativeHumidity(humidityBoundsOf(rhMeanAdj), streams, weather);
}

const HumidityBounds& HumidityBoundsMemo::of(float rhMeanAdj) {
  const auto bits = std::bit_cast<std::uint32_t>(rhMeanAdj);
  Entry& entry = entries_[static_cast<size_t>((bits ^ (bits >> 11) ^ (bits >> 23)) % kEntries)];
  if (!entry.made || std::bit_cast<std::uint32_t>(entry.bounds.mean) != bits) {
    entry.bounds = humidityBoundsOf(rhMeanAdj);
    entry.made = true;
  }
  return entry.bounds;
}

float triangularDraw(float lo, float mode, float hi, int slot, RandomStreams& streams) {
  float u = streams.nextUniform(slot);
  float g = 2.0f / (hi - lo);
  float fm = (g * (mode - lo)) * 0.5f;  // probability of falling below the mode
  float x;
  if (u > fm) {
    // Equals (hi - mode)(hi - lo)(1 - u) >= 0; rounding can take it just below.
    float underRoot = (hi - mode) * (hi - mode) - (2.0f * (hi - mode)) * (u / g - (mode - lo) * 0.5f);
    if (underRoot < 0.0f) underRoot = 0.0f;
    x = hi - std::sqrt(underRoot);
  } else {
    x = std::sqrt(((u / g) + (u / g)) * (mode - lo)) + lo;
  }
  x = (x * mode) / (((mode + lo) + hi) / 3.0f);
  return x >= 1.0f ? 0.99f : x;
}

float saturationVapourPressure(float kelvin) {
  float a = std::log(kelvin) * 5.029f;
  float b = 6790.5f / kelvin;
  return 0.1f * std::exp((54.879f - a) - b);
}

float relativeHumidityOfDewPoint(float dewPoint, float meanTemperature) {
  return std::min(0.99f, saturationVapourPressure(dewPoint + 273.0f) / saturationVapourPressure(meanTemperature + 273.0f));
}

}  // namespace kova
