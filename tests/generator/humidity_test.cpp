#include "generator/humidity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "stream_control.h"

namespace kova {
namespace {

using testing::kSmallestState;
using testing::kStateOfOne;
using testing::setNextState;
using testing::stateAt;
using testing::wide;

class HumidityTest : public ::testing::Test {
 protected:
  HumidityTest() { streams.seedStreams(); }

  float humidity(float mean, std::int32_t state) {
    setNextState(streams, RandomStreams::kHumiditySlot, state);
    DailyWeather weather;
    generateRelativeHumidity(mean, streams, weather);
    return weather.relativeHumidity;
  }

  float draw(float lo, float mode, float hi, std::int32_t state) {
    setNextState(streams, RandomStreams::kRainFractionSlot, state);
    return triangularDraw(lo, mode, hi, RandomStreams::kRainFractionSlot, streams);
  }

  RandomStreams streams;
};

// m = 0.5: lo = 0.5 (1 - e^-0.5) = 0.196735, hi = 0.5 + 0.5 e^-0.5 = 0.803265;
// the triangle's mean is m, so the rescaling changes nothing.
// m = 0.9: lo = 0.534087, hi = 0.9 + 0.1 e^-0.1 = 0.990484, mean 0.808190:
// hi rescales to 1.103 (capped), lo to 0.594759.
TEST_F(HumidityTest, LimitsOfTheDraw) {
  struct Case {
    float mean;
    std::int32_t state;
    double expected;
  } cases[] = {
      {0.5f, kStateOfOne, 0.803265},
      {0.5f, kSmallestState, 0.196744},  // lo + sqrt(2 u (m - lo) / g)
      {0.5f, stateAt(1, 2), 0.5},        // symmetric: u = fm = 0.5 gives the mode
      {0.9f, kStateOfOne, 0.99},
      {0.9f, kSmallestState, 0.594769},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(wide(humidity(c.mean, c.state)), c.expected, 1e-5) << c.mean << " " << c.state;
}

TEST_F(HumidityTest, DrawsFromSlotSeven) {
  const std::int32_t before = streams.seed(RandomStreams::kHumiditySlot);
  DailyWeather weather;
  generateRelativeHumidity(0.6f, streams, weather);
  EXPECT_NE(streams.seed(RandomStreams::kHumiditySlot), before);
  EXPECT_EQ(streams.seed(RandomStreams::kRainFractionSlot), kInitialSeeds[4]);
}

// lo 0, mode 0.25, hi 1: fm = 0.25, mean 1.25 / 3, rescaling factor 0.6.
TEST_F(HumidityTest, TriangularBranches) {
  struct Case {
    std::int32_t state;
    double expected;
  } cases[] = {
      {stateAt(1, 16), 0.075},     // below the mode: sqrt(2 * 0.0625 / 2 * 0.25) = 0.125
      {stateAt(1, 4), 0.15},       // u = fm: the mode
      {stateAt(5, 8), 0.281802},   // above: 1 - sqrt(0.75 * 1 * 0.375) = 0.469670
      {kStateOfOne, 0.6},          // u = 1: hi
  };
  for (const Case& c : cases) EXPECT_NEAR(wide(draw(0.0f, 0.25f, 1.0f, c.state)), c.expected, 1e-6) << c.state;
}

TEST_F(HumidityTest, RoundingBelowZeroUnderTheRootGivesHi) {
  // Computed as written, (hi - mode)^2 - 2 (hi - mode)(u / g - (mode - lo) / 2)
  // is -1.5e-8 here at u = 1; hi = 0.5 rescales to 0.5 * 0.11 / (0.71 / 3).
  const float x = draw(0.1f, 0.11f, 0.5f, kStateOfOne);
  EXPECT_FALSE(std::isnan(x));
  EXPECT_NEAR(wide(x), 0.232394, 1e-6);
}

TEST_F(HumidityTest, CapAtOne) {
  EXPECT_EQ(draw(0.0f, 0.9f, 1.0f, kStateOfOne), 0.99f);  // 1 * 0.9 / (1.9 / 3) = 1.42
  // Symmetric on (0, 1): 1 - sqrt(0.5 (1 - 0.99995)) = 0.995 stays below 1.
  EXPECT_NEAR(wide(draw(0.0f, 0.5f, 1.0f, stateAt(99995, 100000))), 0.995, 1e-4);
}

// The cap takes a draw of exactly 1 as well as those above; just below
// 1 stays. On (0, 0.5, 1) a draw of u = 1 gives hi = 1 exactly (nothing
// under the root: (0.5)^2 - 2 * 0.5 * (0.5 - 0.25) = 0), and the rescaling
// 0.5 / (1.5 / 3) leaves it 1.
TEST_F(HumidityTest, CapAtExactlyOne) {
  struct Case {
    float lo, mode, hi;
    std::int32_t state;
    double expected;
  } const cases[] = {
      {0.0f, 0.5f, 1.0f, kStateOfOne, 0.99},       // exactly 1
      {0.0f, 0.5f, 0.999f, kStateOfOne, 0.999666},  // 0.999 * 0.5 / (1.499 / 3): kept
  };
  for (const Case& c : cases) {
    const float x = draw(c.lo, c.mode, c.hi, c.state);
    EXPECT_NEAR(wide(x), c.expected, 1e-6) << c.hi;
    EXPECT_LT(x, 1.0f) << c.hi;
  }
}

TEST(SaturationVapourPressure, KnownTemperatures) {
  // 0.1 exp(54.879 - 5.029 ln T - 6790.5 / T).
  EXPECT_NEAR(wide(saturationVapourPressure(293.0f)), 2.30496, 1e-4);
  EXPECT_NEAR(wide(saturationVapourPressure(273.0f)), 0.602153, 1e-5);
}

// The memo keeps 64 entries: the means below fill every entry several times
// over, so kept and replaced entries are both asked for.
TEST(HumidityBoundsMemo, GivesTheBoundsOfEachMean) {
  std::vector<float> means = {0.0f, -0.0f, 1.0f, 0.99f, 1.0e-30f, std::numeric_limits<float>::quiet_NaN()};
  for (int k = 1; k <= 400; ++k) means.push_back(static_cast<float>(k) / 401.0f);
  HumidityBoundsMemo memo;
  for (int pass = 0; pass < 3; ++pass)
    for (size_t i = 0; i < means.size(); ++i) {
      const float m = means[(i * 37 + static_cast<size_t>(pass)) % means.size()];
      const HumidityBounds expected = humidityBoundsOf(m);
      const HumidityBounds& kept = memo.of(m);
      ASSERT_EQ(std::memcmp(&kept, &expected, sizeof expected), 0) << m;
    }
}

}  // namespace
}  // namespace kova
