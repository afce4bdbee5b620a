#include "generator/temperature_radiation.h"

#include <gtest/gtest.h>

#include "stream_control.h"

namespace kova {
namespace {

using testing::kStateOfOne;
using testing::setNextState;
using testing::wide;

constexpr int kMonth = 6;

class UpdateResidualsTest : public ::testing::Test {
 protected:
  UpdateResidualsTest() {
    streams.seedStreams();
    station.wetDayFraction[kMonth] = 0.3f;
    station.RH[kMonth] = 0.7f;
    station.wetDayFraction[kMonth + 1] = 0.9f;  // only the current month counts
    station.RH[kMonth + 1] = 0.1f;
    day.tmaxMean = 20.0f;
    day.tminMean = 10.0f;
    day.radiationMean = 17.0f;
  }

  void update(float precipitation) {
    updateResiduals(process, day, station, kMonth, precipitation, streams, residualNormal);
  }

  RandomStreams streams;
  StationParameters station;
  DayParameters day;
  NormalSource residualNormal{RandomStreams::kResidualSlot};
  ResidualProcess process;
};

// w = 0.3, h0 = 0.7: d = 5, f = (0.7 - 0.27) / 0.73 = 0.589041,
// r = 17 / 0.925 = 18.378378.
TEST_F(UpdateResidualsTest, WetAndDryMeans) {
  struct Case {
    float precipitation;
    double tmax, radiation, humidity;
  } cases[] = {
      {0.0f, 21.5, 18.378378, 0.589041},
      {3.0f, 16.5, 13.783784, 0.958904},
      {0.05f, 16.5, 13.783784, 0.958904},  // any rain above 0 counts as wet here
  };
  for (const Case& c : cases) {
    update(c.precipitation);
    EXPECT_NEAR(wide(process.tmaxMeanAdj), c.tmax, 1e-5) << c.precipitation;
    EXPECT_NEAR(wide(process.radiationMeanAdj), c.radiation, 1e-5) << c.precipitation;
    EXPECT_NEAR(wide(process.rhMeanAdj), c.humidity, 1e-6) << c.precipitation;
  }
}

TEST_F(UpdateResidualsTest, NoWetDaysKeepsPlainMeans) {
  station.wetDayFraction[kMonth] = 0.0f;
  update(0.0f);
  EXPECT_EQ(process.tmaxMeanAdj, 20.0f);
  EXPECT_EQ(process.radiationMeanAdj, 17.0f);
  EXPECT_EQ(process.rhMeanAdj, 0.7f);
}

TEST_F(UpdateResidualsTest, LowHumidityFallsBackToHalf) {
  station.RH[kMonth] = 0.2f;  // below 0.9 w = 0.27: f < 0.05, so f = 0.1
  update(0.0f);
  EXPECT_NEAR(wide(process.rhMeanAdj), 0.1, 1e-7);
  update(1.0f);
  EXPECT_NEAR(wide(process.rhMeanAdj), 0.91, 1e-6);
}

// The first two deviates are 0 (previous 1.0, then a draw of 1.0), so rows 1
// and 2 are A p alone; the third deviate is cos(2 pi v3) sqrt(-2 ln v2) with
// v2 = 0.99999217, v3 = 0.86846734: e3 = 0.0026772.
TEST_F(UpdateResidualsTest, SerialMatrix) {
  residualNormal.previous = 1.0f;
  setNextState(streams, RandomStreams::kResidualSlot, kStateOfOne);
  process.residual = {1.0f, -0.5f, 2.0f};
  update(0.0f);
  EXPECT_NEAR(wide(process.residual[0]), 0.594 - 0.038 - 0.036, 1e-6);
  EXPECT_NEAR(wide(process.residual[1]), 0.454 - 0.1305 - 0.258, 1e-6);
  EXPECT_NEAR(wide(process.residual[2]), -0.004 + 0.0185 + 0.444 + 0.873 * 0.0026772, 1e-6);
}

// Stream 2 from its built-in seed with previous 0.5: draws 0.90749598,
// 0.28484374, 0.36903089 give e = 0.9840716, -0.0956926, -1.0778238;
// the next three draws give e = -0.4536978, 0.1358425, -0.5575616.
TEST_F(UpdateResidualsTest, TwoUpdatesFromKnownDeviates) {
  residualNormal.previous = 0.5f;
  update(0.0f);
  // B e: 0.767 e1; 0.304 e1 + 0.692 e2; 0.274 e1 - 0.33 e2 + 0.873 e3.
  EXPECT_NEAR(wide(process.residual[0]), 0.7547829, 1e-5);
  EXPECT_NEAR(wide(process.residual[1]), 0.2329385, 1e-5);
  EXPECT_NEAR(wide(process.residual[2]), -0.6397260, 1e-5);
  update(0.0f);
  EXPECT_NEAR(wide(process.residual[0]), 0.1295732, 1e-5);
  EXPECT_NEAR(wide(process.residual[1]), 0.4420719, 1e-5);
  EXPECT_NEAR(wide(process.residual[2]), -0.8095495, 1e-5);
}

struct TemperatureCase {
  float residual1, residual2, tmaxMeanAdj, tminMean;
  float tmax, tmin;
};

TEST(GenerateTemperatures, ValuesAndMargin) {
  const TemperatureCase cases[] = {
      {0.0f, 0.0f, 21.5f, 10.0f, 21.5f, 10.0f},
      {1.0f, -1.0f, 21.5f, 10.0f, 24.5f, 8.0f},  // sd 3 and 2
      {0.0f, 0.0f, -5.0f, -3.0f, -5.0f, -6.0f},  // minimum above maximum: 20 % of |tmax| below
      {0.0f, 0.0f, 10.0f, 12.0f, 10.0f, 8.0f},
      {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f},
      {0.0f, 0.0f, 10.0f, 10.0f, 10.0f, 10.0f},  // equal is not above
  };
  for (const TemperatureCase& c : cases) {
    ResidualProcess process;
    process.residual = {c.residual1, c.residual2, 0.0f};
    process.tmaxMeanAdj = c.tmaxMeanAdj;
    DayParameters day;
    day.tmaxStdDev = 3.0f;
    day.tminStdDev = 2.0f;
    day.tminMean = c.tminMean;
    DailyWeather weather;
    generateTemperatures(process, day, weather);
    EXPECT_FLOAT_EQ(weather.tmax, c.tmax) << c.tmaxMeanAdj << " " << c.tminMean;
    EXPECT_FLOAT_EQ(weather.tmin, c.tmin) << c.tmaxMeanAdj << " " << c.tminMean;
  }
}

TEST(CompleteTemperature, KeepsTheMeasuredOne) {
  struct Case {
    float measuredTmax, measuredTmin, generated;
    float tmax, tmin;
  } cases[] = {
      // Maximum present: tmin = min(generated, tmax - 0.2 |tmax|).
      {10.0f, 999.0f, 5.0f, 10.0f, 5.0f},
      {10.0f, 999.0f, 9.0f, 10.0f, 8.0f},
      {-5.0f, 999.0f, -5.5f, -5.0f, -6.0f},
      {99.5f, 120.0f, 90.0f, 99.5f, 79.6f},  // below 100 counts as present
      // Maximum missing: tmax = max(generated, tmin + 0.2 |tmin|).
      {999.0f, -5.0f, 3.0f, 3.0f, -5.0f},
      {999.0f, -5.0f, -6.0f, -4.0f, -5.0f},
      {100.0f, 10.0f, 11.0f, 12.0f, 10.0f},
  };
  for (const Case& c : cases) {
    // Zero residuals: each generated value is its mean.
    ResidualProcess process;
    process.residual = {0.0f, 0.0f, 0.0f};
    process.tmaxMeanAdj = c.generated;
    DayParameters day;
    day.tmaxStdDev = 3.0f;
    day.tminStdDev = 2.0f;
    day.tminMean = c.generated;
    DailyWeather weather;
    weather.tmax = c.measuredTmax;
    weather.tmin = c.measuredTmin;
    completeTemperature(process, day, weather);
    EXPECT_FLOAT_EQ(weather.tmax, c.tmax) << c.measuredTmax << " " << c.measuredTmin;
    EXPECT_FLOAT_EQ(weather.tmin, c.tmin) << c.measuredTmax << " " << c.measuredTmin;
  }
}

TEST(CompleteTemperature, UsesTheResiduals) {
  ResidualProcess process;
  process.residual = {2.0f, -1.5f, 0.0f};
  process.tmaxMeanAdj = 20.0f;
  DayParameters day;
  day.tmaxStdDev = 3.0f;
  day.tminStdDev = 2.0f;
  day.tminMean = 5.0f;
  DailyWeather weather;
  weather.tmax = 30.0f;
  weather.tmin = 999.0f;
  completeTemperature(process, day, weather);
  EXPECT_FLOAT_EQ(weather.tmin, 2.0f);  // -1.5 * 2 + 5
  weather.tmax = 999.0f;
  weather.tmin = 0.0f;
  completeTemperature(process, day, weather);
  EXPECT_FLOAT_EQ(weather.tmax, 26.0f);  // 3 * 2 + 20
}

TEST(GenerateRadiation, Cases) {
  struct Case {
    float residual3, meanAdj, maxRadiation;
    float radiation;
  } cases[] = {
      {0.0f, 10.0f, 30.0f, 10.0f},
      {2.0f, 10.0f, 30.0f, 20.0f},   // 10 + (20 * 2) / 4
      {5.0f, 10.0f, 30.0f, 35.0f},   // no upper limit
      {-3.0f, 10.0f, 30.0f, 1.5f},   // negative: 5 % of maxRadiation
      {-2.0f, 10.0f, 30.0f, 1.5f},   // exactly 0 is not positive
      {5.0f, 10.0f, 0.0f, 0.0f},     // polar night: 10 + (-10 * 5) / 4 < 0 gives 0
  };
  for (const Case& c : cases) {
    ResidualProcess process;
    process.residual = {0.0f, 0.0f, c.residual3};
    process.radiationMeanAdj = c.meanAdj;
    DailyWeather weather;
    weather.maxRadiation = c.maxRadiation;
    generateRadiation(process, weather);
    EXPECT_FLOAT_EQ(weather.radiation, c.radiation) << c.residual3 << " " << c.maxRadiation;
  }
}

}  // namespace
}  // namespace kova
