#include "generator/wind_speed.h"

#include <cmath>

namespace kova {

void generateWindSpeed(const StationParameters& station, int month, RandomStreams& streams, DailyWeather& weather) {
  float u = streams.nextUniform(RandomStreams::kWindSlot);
  float y = -std::log(u);
  weather.windSpeed = std::pow(y, station.windPower) * station.windScale[month];
}

}  // namespace kova
