// The rules the daily loop applies to every day after its values are drawn or
// read: each test names one rule, so that a changed threshold or constant
// says which rule broke.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "generator/daily_loop.h"
#include "generator/erosivity_snow.h"
#include "generator/humidity.h"
#include "generator/precipitation.h"

namespace kova {
namespace {

TEST(WetDayRule, BelowOneTenthOfAMillimetreIsDry) {
  struct Case {
    float precipitation;
    WetState wetState;
    float kept, recorded;
  };
  const Case cases[] = {
      {0.0f, WetState::kDry, 0.0f, 0.0f},
      {0.0999f, WetState::kDry, 0.0f, 0.0f},
      {0.1f, WetState::kWet, 0.1f, 0.1f},
      {12.5f, WetState::kWet, 12.5f, 12.5f},
  };
  for (const Case& c : cases) {
    DailyWeather w;
    w.wetState = c.wetState == WetState::kDry ? WetState::kWet : WetState::kDry;  // the rule must set it
    w.precipitation = c.precipitation;
    classifyWetDay(w);
    EXPECT_EQ(w.wetState, c.wetState) << c.precipitation;
    EXPECT_EQ(w.precipitation, c.kept) << c.precipitation;
    EXPECT_EQ(w.recordedPrecipitation, c.recorded) << c.precipitation;
  }
}

// (((tmax - tmin) / 2) (rad - 14) / 20 + mean + yesterday) / 2.
TEST(SurfaceTemperatureRule, MovesWithRadiationAroundFourteen) {
  struct Case {
    float tmax, tmin, radiation, yesterday;
    float expected;
  };
  const Case cases[] = {
      {20.0f, 10.0f, 14.0f, 11.0f, 13.0f},   // radiation 14: the plain mean of 15 and 11
      {20.0f, 10.0f, 34.0f, 11.0f, 15.5f},   // 5 * 20 / 20 = 5 warmer estimate: (20 + 11) / 2
      {20.0f, 10.0f, 0.0f, 11.0f, 11.25f},   // 5 * -14 / 20 = -3.5: (11.5 + 11) / 2
      {-2.0f, -8.0f, 4.0f, -6.0f, -6.25f},   // 3 * -10 / 20 = -1.5: (-6.5 - 6) / 2
  };
  for (const Case& c : cases) {
    DailyWeather w;
    w.tmax = c.tmax;
    w.tmin = c.tmin;
    w.meanTemperature = (c.tmax + c.tmin) / 2.0f;
    w.radiation = c.radiation;
    w.surfaceTemperature = c.yesterday;
    EXPECT_FLOAT_EQ(nextSurfaceTemperature(w), c.expected) << c.radiation;
  }
}

struct SnowCase {
  const char* rule;
  float meanTemperature, radiation, precipitation, snowWater;
  bool erosive;
  float precipitationAfter, snowfall, snowWaterAfter;
  bool melts;
};

// tmax 5 and surface temperature 2 give a melt of sqrt(5 rad) ((4 + mean) 0.3333 0.54 + 1.52),
// 17.5 mm at radiation 10.5 and mean 1, at most the snow water.
TEST(SnowPackRule, FreezingStoresThawingMeltsAndErosivityNeedsTwelvePointSeven) {
  const SnowCase cases[] = {
      {"freezing day: precipitation becomes snowfall", 0.0f, 20.0f, 6.0f, 0.0f, false, 0.0f, 6.0f, 6.0f, false},
      {"snow water accumulates", -3.0f, 20.0f, 4.0f, 6.0f, false, 0.0f, 4.0f, 10.0f, false},
      {"thawing day melts when radiation is above 10", 1.0f, 10.5f, 0.0f, 50.0f, true, 0.0f, 0.0f, -1.0f, true},
      {"melt is at most the snow water", 1.0f, 10.5f, 0.0f, 5.0f, false, 0.0f, 0.0f, -1.0f, true},
      {"no melt at radiation 10", 1.0f, 10.0f, 0.0f, 50.0f, false, 0.0f, 0.0f, 50.0f, false},
      {"no melt without snow", 1.0f, 25.0f, 0.0f, 0.0f, false, 0.0f, 0.0f, 0.0f, false},
      {"rain of exactly 12.7 mm is erosive", 5.0f, 5.0f, 12.7f, 0.0f, true, 12.7f, 0.0f, 0.0f, false},
      {"rain just below 12.7 mm is not", 5.0f, 5.0f, 12.69f, 0.0f, false, 12.69f, 0.0f, 0.0f, false},
      {"rain and melt together are erosive", 1.0f, 20.0f, 2.0f, 50.0f, true, 2.0f, 0.0f, -1.0f, true},
  };
  for (const SnowCase& c : cases) {
    SCOPED_TRACE(c.rule);
    DailyWeather w;
    w.tmax = 5.0f;
    w.surfaceTemperature = 2.0f;
    w.meanTemperature = c.meanTemperature;
    w.radiation = c.radiation;
    w.precipitation = c.precipitation;
    w.snowWater = c.snowWater;
    EXPECT_EQ(updateSnowPack(w), c.erosive);
    EXPECT_EQ(w.precipitation, c.precipitationAfter);
    EXPECT_EQ(w.snowfall, c.snowfall);
    if (c.melts) {
      const double unlimited = std::sqrt(5.0 * static_cast<double>(c.radiation)) *
                                  ((4.0 + static_cast<double>(c.meanTemperature)) * 0.3333 * 0.54 + 1.52);
      const double expectedMelt = std::min(unlimited, static_cast<double>(c.snowWater));
      EXPECT_NEAR(static_cast<double>(w.snowMelt), expectedMelt, 1e-4 * expectedMelt);
      EXPECT_FLOAT_EQ(w.snowWater, c.snowWater - w.snowMelt);
    } else {
      EXPECT_EQ(w.snowMelt, 0.0f);
      EXPECT_EQ(w.snowWater, c.snowWaterAfter);
    }
  }
}

TEST(DewPointRule, RelativeHumidityIsCappedAtPointNineNine) {
  struct Case {
    float dewPoint, meanTemperature;
    double expected;
  };
  const Case cases[] = {
      {5.0f, 10.0f, 0.7104},  // e(278) / e(283), the station inputs' hand value
      {10.0f, 10.0f, 0.99},   // saturated air
      {12.0f, 10.0f, 0.99},   // a dew point above the air temperature
  };
  for (const Case& c : cases)
    EXPECT_NEAR(static_cast<double>(relativeHumidityOfDewPoint(c.dewPoint, c.meanTemperature)), c.expected, 5e-4) << c.dewPoint;
}

TEST(RunStartRule, FirstDayUsesTheMidDecemberSolarDayAndTheBeginningMonthsMean) {
  StationParameters station;
  for (int m = 1; m <= 12; ++m) {
    station.TMX[m] = 10.0f + static_cast<float>(m);
    station.TMN[m] = static_cast<float>(m);
    station.RAMX[m] = 20.0f + static_cast<float>(m);
    station.HRLT[m] = 8.0f + 0.5f * static_cast<float>(m);
  }
  DailyWeather w;
  w.maxRadiation = 99.0f;  // a previous run's value must not survive
  w.dayLength = 99.0f;
  startRunWeather(station, 4, w);
  EXPECT_EQ(w.surfaceTemperature, 9.0f);  // (14 + 4) / 2
  EXPECT_EQ(w.maxRadiation, 32.0f);       // December
  EXPECT_EQ(w.dayLength, 14.0f);
}

}  // namespace
}  // namespace kova
