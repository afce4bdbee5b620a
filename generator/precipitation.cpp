#include "generator/precipitation.h"

#include <algorithm>
#include <cmath>

namespace kova {

float skewedNormalAmount(float g, float z, float sd, float skew, float mean) {
  float x = (z - g) * g + 1.0f;
  float c3 = (x * x) * x;
  float a = (((c3 - 1.0f) * 2.0f) / skew) * sd + mean;
  return std::max(0.01f, a);
}

bool drawWetDay(const DayParameters& day, RandomStreams& streams) {
  float u = streams.nextUniform(RandomStreams::kWetDrySlot);
  // Wet when 1 - u <= p + 0.001.
  return !((1.0f - u) > (0.001f + day.wetProbability));
}

void generatePrecipitation(const DayParameters& day, const StationParameters& station, int month,
                           RandomStreams& streams, NormalSource& rainNormal, DailyWeather& weather) {
  if (!drawWetDay(day, streams)) {
    weather.precipitation = 0.0f;
    weather.wetState = WetState::kDry;
    return;
  }
  generateWetDayAmount(day, station, month, streams, rainNormal, weather);
}

void generateWetDayAmount(const DayParameters& day, const StationParameters& station, int month,
                          RandomStreams& streams, NormalSource& rainNormal, DailyWeather& weather) {
  float v = streams.nextUniform(RandomStreams::kRainAmountSlot);
  if (station.exponentialRainfall) {
    weather.precipitation = std::pow(-std::log(v), station.EXPK) * day.rainMean;
  } else {
    float g = day.rainSkew / 6.0f;
    float z = standardNormal(rainNormal.previous, v);
    float a = skewedNormalAmount(g, z, day.rainStdDev, day.rainSkew, day.rainMean);
    rainNormal.previous = v;
    weather.precipitation = a * station.rainCorrection[month];
  }
  weather.wetState = WetState::kWet;
}

void classifyWetDay(DailyWeather& weather) {
  if (weather.precipitation < 0.1f) {
    weather.precipitation = 0.0f;
    weather.wetState = WetState::kDry;
  } else {
    weather.wetState = WetState::kWet;
    weather.recordedPrecipitation = weather.precipitation;
  }
}

}  // namespace kova
