#include <gtest/gtest.h>

#include <cstring>

#include "generator/day_parameter_table.h"

#include <map>

#include "generator/daily_loop.h"

namespace kova {
namespace {

// The weights of every day of a year, the month search carried from day to
// day as the daily loop does.
std::map<int, InterpolationWeight> weightsOfYear(int leapFree) {
  std::map<int, InterpolationWeight> weights;
  const int last = 366 - leapFree;
  int searchMonth = 1;
  for (int d = 1; d <= last; ++d) weights[d] = interpolationWeightOf(d, last, leapFree, searchMonth);
  return weights;
}

TEST(InterpolationWeightOf, Cases) {
  struct Case {
    int leapFree, day;
    int month, other, weight;
  } cases[] = {
      {1, 1, 1, 12, 16},    // 1 January: 16/30 January, 14/30 December
      {0, 1, 1, 12, 16},
      {1, 15, 1, 12, 30},   // January alone
      {1, 16, 1, 12, 30},
      {1, 17, 2, 1, 1},     // 1/30 February, 29/30 January
      {1, 45, 3, 2, 0},     // 14 February, 365-day year: shifted day 1 March, February alone
      {0, 45, 2, 1, 29},
      {0, 46, 3, 2, 1},     // 1 March is day 61 in a 366-day year
      {1, 76, 4, 3, 0},     // 17 March, 365-day year: March alone
      {0, 77, 4, 3, 1},     // 17 March, 366-day year: 1/30 April
      {1, 350, 12, 11, 30}, // 16 December: December alone
      {1, 351, 1, 12, 1},   // shifted day beyond the year: 1/30 January
      {1, 365, 1, 12, 15},
      {0, 351, 12, 11, 30},
      {0, 352, 1, 12, 1},
      {0, 366, 1, 12, 15},
  };
  const std::map<int, InterpolationWeight> byLeapFree[2] = {weightsOfYear(0), weightsOfYear(1)};
  for (const Case& c : cases) {
    const InterpolationWeight& w = byLeapFree[c.leapFree].at(c.day);
    EXPECT_EQ(w.month, c.month) << "day " << c.day << " leapFree " << c.leapFree;
    EXPECT_EQ(w.other, c.other) << "day " << c.day << " leapFree " << c.leapFree;
    EXPECT_EQ(w.weight, c.weight) << "day " << c.day << " leapFree " << c.leapFree;
  }
}

TEST(InterpolationWeightOf, FebruaryNeverAppliesAsTheLaterMonthAlone) {
  for (int leapFree = 0; leapFree <= 1; ++leapFree) {
    for (const auto& [day, w] : weightsOfYear(leapFree)) {
      EXPECT_GE(w.weight, 0) << "day " << day;
      EXPECT_LE(w.weight, 30) << "day " << day;
      if (w.month == 2) {
        EXPECT_LE(w.weight, 29) << "day " << day;
      }
    }
  }
}

TEST(InterpolationWeightOf, SearchHintFollowsTheShiftedDay) {
  int searchMonth = 1;
  interpolationWeightOf(200, 365, 1, searchMonth);  // shifted day 215: August
  EXPECT_EQ(searchMonth, 8);
  interpolationWeightOf(351, 365, 1, searchMonth);  // shifted day beyond the year
  EXPECT_EQ(searchMonth, 1);
}

class InterpolateDayParametersTest : public ::testing::Test {
 protected:
  // Each field gets its own monthly values so a swapped source shows.
  InterpolateDayParametersTest() {
    for (int m = 1; m <= 12; ++m) {
      const float v = static_cast<float>(m);
      station.RST[0][m] = v;
      station.RST[1][m] = 10.0f * v;
      station.RST[2][m] = 100.0f * v;
      station.TMX[m] = 1000.0f + v;
      station.TMN[m] = -v;
      station.SDMX[m] = 2.0f * v;
      station.SDMN[m] = 3.0f * v;
      station.RAD[m] = 4.0f * v;
      station.PRW[WetState::kDry][m] = 0.01f * v;
      station.PRW[WetState::kWet][m] = 0.5f + 0.01f * v;
    }
  }
  StationParameters station;
  DayParameters day;
};

TEST_F(InterpolateDayParametersTest, BlendsMonthAndOther) {
  // February 10/30, January 20/30: a value of 1 in January and 2 in February gives 4/3.
  interpolateDayParameters(station, {2, 1, 10}, WetState::kDry, day);
  EXPECT_FLOAT_EQ(day.rainMean, 4.0f / 3.0f);
  EXPECT_FLOAT_EQ(day.rainStdDev, 40.0f / 3.0f);
  EXPECT_FLOAT_EQ(day.rainSkew, 400.0f / 3.0f);
  EXPECT_FLOAT_EQ(day.tmaxMean, 1000.0f + 4.0f / 3.0f);
  EXPECT_FLOAT_EQ(day.tminMean, -4.0f / 3.0f);
  EXPECT_FLOAT_EQ(day.tmaxStdDev, 8.0f / 3.0f);
  EXPECT_FLOAT_EQ(day.tminStdDev, 4.0f);
  EXPECT_FLOAT_EQ(day.radiationMean, 16.0f / 3.0f);
  EXPECT_FLOAT_EQ(day.wetProbability, 0.04f / 3.0f);  // PW/D after a dry day
}

TEST_F(InterpolateDayParametersTest, WetProbabilityByWetState) {
  // 1 January: 16/30 January and 14/30 December.
  interpolateDayParameters(station, {1, 12, 16}, WetState::kWet, day);
  EXPECT_FLOAT_EQ(day.wetProbability, 0.5f + (0.16f + 1.68f) / 30.0f);  // PW/W after a wet day
  EXPECT_FLOAT_EQ(day.rainMean, (16.0f + 168.0f) / 30.0f);
  interpolateDayParameters(station, {1, 12, 16}, WetState::kDry, day);
  EXPECT_FLOAT_EQ(day.wetProbability, (0.16f + 1.68f) / 30.0f);
}

TEST_F(InterpolateDayParametersTest, WeightsAtTheEnds) {
  interpolateDayParameters(station, {3, 2, 0}, WetState::kDry, day);  // the other month alone
  EXPECT_FLOAT_EQ(day.tminMean, -2.0f);
  interpolateDayParameters(station, {3, 2, 30}, WetState::kDry, day);
  EXPECT_FLOAT_EQ(day.tminMean, -3.0f);
}

bool sameBits(const DayParameters& a, const DayParameters& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Every month, weight (and weights a start date before the year gives) and
// wet state, asked twice in a scrambled order: the kept entries are the
// interpolation's own values.
TEST_F(InterpolateDayParametersTest, TableGivesTheInterpolatedValues) {
  DayParameterTable table(station);
  for (int pass = 0; pass < 2; ++pass)
    for (int k = 0; k < 12 * 40; ++k) {
      const int month = 1 + (k * 7) % 12;
      const int weight = -5 + (k * 11) % 40;
      const InterpolationWeight w{month, month == 1 ? 12 : month - 1, weight};
      for (WetState state : {WetState::kWet, WetState::kDry}) {
        DayParameters expected;
        interpolateDayParameters(station, w, state, expected);
        ASSERT_TRUE(sameBits(table.of(w, state), expected)) << month << " " << weight << " pass " << pass;
      }
    }
}

}  // namespace
}  // namespace kova
