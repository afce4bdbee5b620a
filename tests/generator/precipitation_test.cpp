#include "generator/precipitation.h"

#include <gtest/gtest.h>

#include "stream_control.h"

namespace kova {
namespace {

using testing::kSmallestState;
using testing::kStateOfOne;
using testing::setNextState;
using testing::stateAt;
using testing::wide;

constexpr int kMonth = 4;

class GeneratePrecipitationTest : public ::testing::Test {
 protected:
  GeneratePrecipitationTest() {
    streams.seedStreams();
    station.exponentialRainfall = true;
    station.EXPK = 1.3f;
    for (int m = 1; m <= 12; ++m) station.rainCorrection[m] = 1.0f;
    day.rainMean = 5.0f;
    day.rainStdDev = 2.0f;
    day.rainSkew = 3.0f;
  }

  void decideAndDraw() { generatePrecipitation(day, station, kMonth, streams, rainNormal, weather); }
  void drawKnownWet() { generateWetDayAmount(day, station, kMonth, streams, rainNormal, weather); }

  RandomStreams streams;
  StationParameters station;
  DayParameters day;
  NormalSource rainNormal{RandomStreams::kRainAmountSlot};
  DailyWeather weather;
};

// Wet when 1 - u <= wetProbability + 0.001.
TEST_F(GeneratePrecipitationTest, WetDryDecision) {
  struct Case {
    float wetProbability;
    std::int32_t state;  // of the slot 1 draw
    bool wet;
  } cases[] = {
      {0.0f, kStateOfOne, true},
      {0.0f, stateAt(9995, 10000), true},  // about one day in a thousand
      {0.0f, stateAt(998, 1000), false},
      {0.3f, stateAt(71, 100), true},
      {0.3f, stateAt(6995, 10000), true},  // within the 0.001 margin
      {0.3f, stateAt(69, 100), false},
      {0.999f, kSmallestState, true},  // every decided day is wet
      {1.0f, kSmallestState, true},
  };
  for (const Case& c : cases) {
    day.wetProbability = c.wetProbability;
    weather.precipitation = 77.0f;
    weather.wetState = c.wet ? WetState::kDry : WetState::kWet;  // the opposite of the outcome
    setNextState(streams, RandomStreams::kWetDrySlot, c.state);
    const std::int32_t amountSeed = streams.seed(RandomStreams::kRainAmountSlot);
    decideAndDraw();
    EXPECT_EQ(streams.seed(RandomStreams::kWetDrySlot), c.state);
    if (c.wet) {
      EXPECT_EQ(weather.wetState, WetState::kWet) << c.wetProbability << " " << c.state;
      EXPECT_GT(weather.precipitation, 0.0f);
      EXPECT_NE(streams.seed(RandomStreams::kRainAmountSlot), amountSeed);
    } else {
      EXPECT_EQ(weather.wetState, WetState::kDry) << c.wetProbability << " " << c.state;
      EXPECT_EQ(weather.precipitation, 0.0f);
      EXPECT_EQ(streams.seed(RandomStreams::kRainAmountSlot), amountSeed);  // no amount drawn
    }
  }
}

TEST_F(GeneratePrecipitationTest, KnownWetSkipsTheDecision) {
  day.wetProbability = 0.0f;
  setNextState(streams, RandomStreams::kWetDrySlot, stateAt(1, 10));  // would be dry
  const std::int32_t decisionSeed = streams.seed(RandomStreams::kWetDrySlot);
  drawKnownWet();
  EXPECT_EQ(streams.seed(RandomStreams::kWetDrySlot), decisionSeed);
  EXPECT_EQ(weather.wetState, WetState::kWet);
  EXPECT_GT(weather.precipitation, 0.0f);
}

TEST_F(GeneratePrecipitationTest, ExponentialAmount) {
  // (-ln 0.5)^1.3 * 5 = 0.693147^1.3 * 5.
  setNextState(streams, RandomStreams::kRainAmountSlot, stateAt(1, 2));
  drawKnownWet();
  EXPECT_NEAR(wide(weather.precipitation), 3.104868, 1e-5);

  setNextState(streams, RandomStreams::kRainAmountSlot, kStateOfOne);
  drawKnownWet();
  EXPECT_EQ(weather.precipitation, 0.0f);
  EXPECT_EQ(weather.wetState, WetState::kWet);
}

TEST_F(GeneratePrecipitationTest, SkewedNormalAmount) {
  station.exponentialRainfall = false;
  station.rainCorrection[kMonth] = 1.5f;
  station.rainCorrection[kMonth + 1] = 100.0f;

  // previous 1.0: z = 0, g = 0.5, x = 0.75,
  // a = ((0.421875 - 1) * 2 / 3) * 2 + 5 = 4.229167, times 1.5.
  rainNormal.previous = 1.0f;
  setNextState(streams, RandomStreams::kRainAmountSlot, stateAt(1, 2));
  drawKnownWet();
  EXPECT_NEAR(wide(weather.precipitation), 6.34375, 1e-5);
  EXPECT_EQ(rainNormal.previous, 0.5f);  // the amount draw becomes the next previous

  // previous 0.5, draw 1.0: z = cos(2 pi) sqrt(-2 ln 0.5) = 1.177410,
  // x = 0.677410 * 0.5 + 1 = 1.338705, a = (1.399161 * 2 / 3) * 2 + 5 = 6.865514.
  setNextState(streams, RandomStreams::kRainAmountSlot, kStateOfOne);
  drawKnownWet();
  EXPECT_NEAR(wide(weather.precipitation), 10.298271, 1e-4);
  EXPECT_EQ(rainNormal.previous, 1.0f);
  EXPECT_EQ(weather.wetState, WetState::kWet);
}

TEST(SkewedNormalAmount, Cases) {
  struct Case {
    float g, z, sd, skew, mean;
    double expected;
  } cases[] = {
      {0.5f, 0.5f, 4.0f, 3.0f, 7.25f, 7.25},          // z = g: x = 1, the mean
      {0.5f, 1.5f, 4.0f, 3.0f, 7.25f, 13.583333},     // x = 1.5: (2.375 * 2 / 3) * 4 + 7.25
      {0.5f, -20.0f, 1.0f, 3.0f, 0.0f, 0.01},         // floor
      {1.0f / 3.0f, -10.0f, 5.0f, 2.0f, 3.0f, 0.01},  // floor
      {0.5f, 0.0f, 2.0f, 3.0f, 5.0f, 4.229167},       // x = 0.75
  };
  for (const Case& c : cases)
    EXPECT_NEAR(wide(skewedNormalAmount(c.g, c.z, c.sd, c.skew, c.mean)), c.expected, 1e-5) << c.z;
  EXPECT_EQ(skewedNormalAmount(0.5f, 0.5f, 4.0f, 3.0f, 7.25f), 7.25f);
  EXPECT_EQ(skewedNormalAmount(0.5f, -20.0f, 1.0f, 3.0f, 0.0f), 0.01f);
}

}  // namespace
}  // namespace kova
