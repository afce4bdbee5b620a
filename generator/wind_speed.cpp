#include "generator/wind_speed.h"

#include <cmath>

namespace kova {

void generateWindSpeed(const StationParameters& station, int month, RandomStreams& streams, DailyWeather& weather) {
  float u = streams.nextUniform(RandomStreams::kWindSlot);
  // 0 - ln u rather than -(ln u): a draw of 1.0 gives +0, so the day is
  // written as 0.00 and not -0.00.
  float y = 0.0f - std::log(u);
  weather.windSpeed = std::pow(y, station.windPower) * station.windScale[month];
}

}  // namespace kova
