#include "generator/erosivity_snow.h"

#include <gtest/gtest.h>

#include "stream_control.h"

namespace kova {
namespace {

using testing::kSmallestState;
using testing::kStateOfOne;
using testing::setNextState;
using testing::wide;

constexpr int kMonth = 8;

struct ErosivityCase {
  float precipitation, alpha;
  std::int32_t state;  // of the slot 4 draw
  double peakRainRate, ei;
};

// With a draw of 1.0 the fraction is hi rescaled by mode / mean:
// R = 20: hi = 1 - e^-5 = 0.993262, a = 0.993262 * 0.3 / 0.438031 = 0.680269,
//   peak = 0.001 + 2 ln(1 / 0.319731) * 20 = 45.6120,
//   energy = (log10 45.612 - 0.4343) 8.9 + 12.1 = 23.0005,
//   EI = 23.0005 * 20 * (0.001 + 40 a) / 1000 = 12.5177.
// R = 13, ALPH 0.9: a is capped at 0.99, peak = 0.001 + 2 ln 100 * 13 = 119.7355,
//   energy 26.7309, EI = 26.7309 * 13 * (0.001 + 25.74) / 1000 = 8.9450.
// R = 0: hi = 1 - e^-25 (1.0 in float), peak 0.001, EI 0.
// R = 0.01 with the smallest draw: peak 0.00129, energy -17.49 < 0, EI 0.
TEST(GenerateRainErosivity, ByHand) {
  const ErosivityCase cases[] = {
      {20.0f, 0.3f, kStateOfOne, 45.6120, 12.5177},
      {13.0f, 0.9f, kStateOfOne, 119.7355, 8.9450},
      {0.0f, 0.9f, kStateOfOne, 0.001, 0.0},
      {0.01f, 0.3f, kSmallestState, 0.001286, 0.0},
  };
  for (const ErosivityCase& c : cases) {
    StationParameters station;
    for (int m = 1; m <= 12; ++m) station.ALPH[m] = 0.5f;
    station.ALPH[kMonth] = c.alpha;
    RandomStreams streams;
    streams.seedStreams();
    setNextState(streams, RandomStreams::kRainFractionSlot, c.state);
    DailyWeather weather;
    weather.precipitation = c.precipitation;
    generateRainErosivity(station, kMonth, streams, weather);
    EXPECT_NEAR(wide(weather.peakRainRate), c.peakRainRate, 2e-4 * c.peakRainRate) << c.precipitation;
    EXPECT_NEAR(wide(weather.ei), c.ei, 1e-3) << c.precipitation;
    EXPECT_GE(weather.ei, 0.0f);
    EXPECT_EQ(streams.seed(RandomStreams::kRainFractionSlot), c.state);
    EXPECT_EQ(weather.precipitation, c.precipitation);
  }
}

struct MeltCase {
  float tmax, radiation, surfaceTemperature, meanTemperature, snowWater;
  double melt;
};

// sqrt(10 * 20) * (((3 + 3 + 5) * 0.3333) * 0.54 + 1.52) = 14.142136 * 3.499802 = 49.4947.
TEST(MeltSnow, LimitedToThePack) {
  const MeltCase cases[] = {
      {10.0f, 20.0f, 3.0f, 5.0f, 100.0f, 49.4947},
      {10.0f, 20.0f, 3.0f, 5.0f, 20.0f, 20.0},   // never more than the pack
      {10.0f, 20.0f, -10.0f, 1.0f, 50.0f, 0.0},  // negative melt: none
  };
  for (const MeltCase& c : cases) {
    DailyWeather weather;
    weather.tmax = c.tmax;
    weather.radiation = c.radiation;
    weather.surfaceTemperature = c.surfaceTemperature;
    weather.meanTemperature = c.meanTemperature;
    weather.snowWater = c.snowWater;
    meltSnow(weather);
    EXPECT_NEAR(wide(weather.snowMelt), c.melt, 1e-4) << c.snowWater;
    EXPECT_NEAR(wide(weather.snowWater), static_cast<double>(c.snowWater) - c.melt, 1e-4) << c.snowWater;
    EXPECT_GE(weather.snowWater, 0.0f);
  }
}

}  // namespace
}  // namespace kova
