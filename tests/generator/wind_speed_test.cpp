#include "generator/wind_speed.h"

#include <gtest/gtest.h>

#include <cmath>

#include "stream_control.h"

namespace kova {
namespace {

using testing::kSmallestState;
using testing::kStateOfOne;
using testing::setNextState;
using testing::stateAt;
using testing::wide;

TEST(GenerateWindSpeed, Cases) {
  constexpr int kMonth = 7;
  struct Case {
    float power, scale;
    std::int32_t state;
    double expected;
  } cases[] = {
      {1.0f, 1.0f, kSmallestState, 21.487562},  // -ln 4.6566e-10, the largest possible y
      {0.5f, 2.0f, kSmallestState, 9.270936},   // 2 sqrt(21.487562)
      {1.5f, 4.0f, stateAt(1, 2), 2.308331},    // 4 (ln 2)^1.5
      {1.0f, 3.0f, kStateOfOne, 0.0},
      {1.3f, 3.0f, kStateOfOne, 0.0},
  };
  for (const Case& c : cases) {
    StationParameters station;
    station.windPower = c.power;
    for (int m = 1; m <= 12; ++m) station.windScale[m] = 100.0f;
    station.windScale[kMonth] = c.scale;
    RandomStreams streams;
    streams.seedStreams();
    setNextState(streams, RandomStreams::kWindSlot, c.state);
    DailyWeather weather;
    generateWindSpeed(station, kMonth, streams, weather);
    EXPECT_NEAR(wide(weather.windSpeed), c.expected, 1e-5) << c.power << " " << c.state;
    EXPECT_FALSE(std::signbit(weather.windSpeed)) << c.power << " " << c.state;  // written as 0.00, not -0.00
    EXPECT_EQ(streams.seed(RandomStreams::kWindSlot), c.state);
  }
}

}  // namespace
}  // namespace kova
