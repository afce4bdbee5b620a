#include "generator/occurrence_order.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace kova {
namespace {

double logit(double q) { return std::log(q / (1.0 - q)); }

// The two probabilities keep the first-order one on average over the day
// before, and differ by the odds ratio.
TEST(HigherOrderProbability, KeepsTheFirstOrderProbabilityAndTheOddsRatio) {
  const struct {
    double p, theta;
  } cases[] = {{0.3, 1.0}, {0.3, -1.0}, {0.05, 1.3}, {0.75, -0.45}, {0.95, 2.0}, {0.5, 4.9}, {0.5, -4.9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "p " << c.p << ", theta " << c.theta);
    const float p = static_cast<float>(c.p), r = std::exp(static_cast<float>(c.theta));
    const double q0 = double(higherOrderProbability(p, r, false)), q1 = double(higherOrderProbability(p, r, true));
    ASSERT_GT(q0, 0.0);
    ASSERT_LT(q1, 1.0);
    EXPECT_NEAR((1.0 - c.p) * q0 + c.p * q1, c.p, 2e-6);
    EXPECT_NEAR(logit(q1) - logit(q0), c.theta, 1e-4 * std::max(1.0, std::fabs(c.theta)));
  }
}

TEST(HigherOrderProbability, NoMemoryAndTheEndsGiveThePBack) {
  for (const float p : {0.0f, 0.1f, 0.37f, 0.9f, 1.0f}) {
    EXPECT_EQ(higherOrderProbability(p, 1.0f, false), p) << p;
    EXPECT_EQ(higherOrderProbability(p, 1.0f, true), p) << p;
  }
  for (const float r : {0.2f, 3.0f}) {
    EXPECT_EQ(higherOrderProbability(0.0f, r, false), 0.0f);
    EXPECT_EQ(higherOrderProbability(0.0f, r, true), 0.0f);
    EXPECT_EQ(higherOrderProbability(1.0f, r, false), 1.0f);
    EXPECT_EQ(higherOrderProbability(1.0f, r, true), 1.0f);
    // A probability the 0.001 of the draw has pushed past 1 is taken at 1.
    EXPECT_EQ(higherOrderProbability(1.2f, r, true), 1.0f);
  }
}

StationOccurrenceModel everySeason(OccurrenceOrder order, float afterDry, float afterWet) {
  StationOccurrenceModel m;
  for (SeasonOccurrence& s : m.seasons) s = {order, afterDry, afterWet};
  return m;
}

TEST(OccurrenceOrderTerm, UsesTheTermOfYesterdaysStateAndSeason) {
  StationOccurrenceModel m = everySeason(OccurrenceOrder::kFirst, 0.0f, 0.0f);
  m.seasons[2] = {OccurrenceOrder::kHybrid, 1.3f, 0.0f};
  m.seasons[3] = {OccurrenceOrder::kSecond, 1.2f, -0.5f};
  const OccurrenceOrderTerm term(m);
  constexpr WetState D = WetState::kDry, W = WetState::kWet;
  // The first order: the statistics file's probability, whatever the day before.
  EXPECT_EQ(term.wetProbability(0.3f, D, W, 1), 0.3f);
  EXPECT_EQ(term.wetProbability(0.7f, W, D, 12), 0.7f);
  // Hybrid (July): memory after a dry day only.
  EXPECT_EQ(term.wetProbability(0.2f, D, W, 7), higherOrderProbability(0.2f, std::exp(1.3f), true));
  EXPECT_EQ(term.wetProbability(0.2f, D, D, 7), higherOrderProbability(0.2f, std::exp(1.3f), false));
  EXPECT_EQ(term.wetProbability(0.6f, W, D, 7), 0.6f);
  // Second order (October): after a wet day too, with its own ratio.
  EXPECT_EQ(term.wetProbability(0.6f, W, W, 10), higherOrderProbability(0.6f, std::exp(-0.5f), true));
  EXPECT_EQ(term.wetProbability(0.6f, W, D, 10), higherOrderProbability(0.6f, std::exp(-0.5f), false));
  EXPECT_LT(term.wetProbability(0.6f, W, W, 10), 0.6f);
}

// A long chain made with the term on a constant PW/D and PW/W: its
// first-order frequencies are those probabilities (the calibration's
// targets hold), its second-order ones the term's.
TEST(OccurrenceOrderTerm, AChainKeepsItsFirstOrderFrequencies) {
  const float pwd = 0.3f, pww = 0.7f, afterDry = 1.0f, afterWet = -0.5f;
  auto q = [](float p, float theta, bool dayBeforeWet) {
    return double(higherOrderProbability(p, std::exp(theta), dayBeforeWet));
  };
  const OccurrenceOrderTerm term(everySeason(OccurrenceOrder::kSecond, afterDry, afterWet));
  std::uint64_t state = 12345;
  auto uniform = [&state] {  // splitmix64
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return double((z ^ (z >> 31)) >> 11) * 0x1.0p-53;
  };
  double n[2][2][2] = {};  // [day before][yesterday][today]
  WetState dayBefore = WetState::kDry, yesterday = WetState::kDry;
  for (int day = 0; day < 2000000; ++day) {
    const float p = term.wetProbability(yesterday == WetState::kWet ? pww : pwd, yesterday, dayBefore, 4);
    const WetState today = uniform() < double(p) ? WetState::kWet : WetState::kDry;
    n[dayBefore == WetState::kWet][yesterday == WetState::kWet][today == WetState::kWet] += 1.0;
    dayBefore = yesterday;
    yesterday = today;
  }
  auto within = [](double wet, double all, double q, const char* what) {
    const double f = wet / all, se = std::sqrt(q * (1.0 - q) / all);
    EXPECT_NEAR(f, q, 4.0 * se) << what;
  };
  within(n[0][0][1] + n[1][0][1], n[0][0][0] + n[0][0][1] + n[1][0][0] + n[1][0][1], double(pwd), "P(wet | dry)");
  within(n[0][1][1] + n[1][1][1], n[0][1][0] + n[0][1][1] + n[1][1][0] + n[1][1][1], double(pww), "P(wet | wet)");
  within(n[1][0][1], n[1][0][0] + n[1][0][1], q(pwd, afterDry, true), "WD");
  within(n[0][0][1], n[0][0][0] + n[0][0][1], q(pwd, afterDry, false), "DD");
  within(n[1][1][1], n[1][1][0] + n[1][1][1], q(pww, afterWet, true), "WW");
  within(n[0][1][1], n[0][1][0] + n[0][1][1], q(pww, afterWet, false), "DW");
}

}  // namespace
}  // namespace kova
