#include "generator/erosivity_snow.h"

#include <algorithm>
#include <cmath>

#include "generator/humidity.h"

namespace kova {

void generateRainErosivity(const StationParameters& station, int month, RandomStreams& streams,
                           DailyWeather& weather) {
  float r = weather.precipitation;
  float upper = 1.0f - std::exp(-(125.0f / (5.0f + r)));
  float a = triangularDraw(0.02083f, station.ALPH[month], upper, RandomStreams::kRainFractionSlot, streams);
  float l = std::log(1.0f - a);
  weather.peakRainRate = 0.001f + (-(l + l)) * r;
  float energy = (std::log10(weather.peakRainRate) - 0.4343f) * 8.9f + 12.1f;
  float t = ((energy * r) * (0.001f + (r + r) * a)) / 1000.0f;
  weather.ei = t > 0.0f ? t : 0.0f;
}

void meltSnow(DailyWeather& weather) {
  float m = std::sqrt(weather.tmax * weather.radiation) *
            ((((weather.surfaceTemperature + weather.surfaceTemperature) + weather.meanTemperature) * 0.3333f) * 0.54f +
             1.52f);
  m = std::max(0.0f, m);
  m = std::min(m, weather.snowWater);
  weather.snowMelt = m;
  weather.snowWater = weather.snowWater - m;
}

float nextSurfaceTemperature(const DailyWeather& w) {
  return (((w.tmax - w.tmin) * 0.5f) * (w.radiation - 14.0f) / 20.0f + w.meanTemperature + w.surfaceTemperature) *
         0.5f;
}

bool updateSnowPack(DailyWeather& weather) {
  if (weather.meanTemperature > 0.0f) {
    if (weather.snowWater > 0.0f && weather.radiation > 10.0f) meltSnow(weather);
    return weather.precipitation + weather.snowMelt >= 12.7f;
  }
  weather.snowfall = weather.precipitation;
  weather.snowWater = weather.snowWater + weather.precipitation;
  weather.precipitation = 0.0f;
  return false;
}

}  // namespace kova
