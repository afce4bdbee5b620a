#include "generator/calibration_deviates.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace kova {
namespace {

// What the calibration would draw itself: per month a fresh first number,
// then the month's deviates.
struct Direct {
  float deviates[12][CalibrationDeviates::kDrawsPerMonth];
};
void drawDirectly(RandomStreams& streams, NormalSource& normal, Direct& out) {
  for (auto& month : out.deviates) {
    normal.previous = streams.nextUniform(normal.slot);
    for (float& z : month) z = normal.draw(streams);
  }
}

void expectSame(const CalibrationDeviates& kept, const Direct& direct) {
  for (int m = 1; m <= 12; ++m)
    ASSERT_EQ(std::memcmp(kept.month(m).data(), direct.deviates[m - 1], sizeof direct.deviates[0]), 0) << "month " << m;
}

RandomStreams seeded() {
  RandomStreams streams;
  streams.resetSlots();
  streams.seedStreams();
  return streams;
}

TEST(CalibrationDeviates, DrawnAndReplayedAsTheDrawsThemselves) {
  // Three starts: fresh streams, the same again (replayed), and a stream
  // moved on by one draw (drawn afresh); then the fresh start once more.
  for (int start : {0, 0, 1, 0}) {
    RandomStreams viaCache = seeded();
    RandomStreams direct = seeded();
    for (int k = 0; k < start; ++k) {
      viaCache.nextUniform(RandomStreams::kRainAmountSlot);
      direct.nextUniform(RandomStreams::kRainAmountSlot);
    }
    NormalSource cachedNormal{RandomStreams::kRainAmountSlot};
    NormalSource directNormal{RandomStreams::kRainAmountSlot};
    auto expected = std::make_unique<Direct>();
    drawDirectly(direct, directNormal, *expected);
    const CalibrationDeviates& kept = CalibrationDeviates::draw(viaCache, cachedNormal);
    expectSame(kept, *expected);
    for (int stream = 1; stream <= RandomStreams::kStreamCount; ++stream)
      EXPECT_EQ(viaCache.seed(stream), direct.seed(stream)) << "stream " << stream << ", start " << start;
    EXPECT_EQ(std::memcmp(&cachedNormal.previous, &directNormal.previous, sizeof(float)), 0);
    // The next draws of the slot carry on alike.
    EXPECT_EQ(viaCache.nextUniform(RandomStreams::kRainAmountSlot), direct.nextUniform(RandomStreams::kRainAmountSlot));
  }
}

// The state kept is the stream's: another stream in the slot, even one
// with the same seed, is the one moved on.
TEST(CalibrationDeviates, TheSlotsStreamIsTheOneMovedOn) {
  RandomStreams first = seeded();
  NormalSource normal{RandomStreams::kRainAmountSlot};
  CalibrationDeviates::draw(first, normal);
  RandomStreams shuffled = seeded();
  for (std::int32_t state = 1; shuffled.streamOfSlot(RandomStreams::kRainAmountSlot) == RandomStreams::kRainAmountSlot;
       ++state) {
    shuffled.resetSlots();
    shuffled.setShuffleState(state);
    shuffled.shuffleSlots();
  }
  const int stream = shuffled.streamOfSlot(RandomStreams::kRainAmountSlot);
  shuffled.setSeed(stream, seeded().seed(RandomStreams::kRainAmountSlot));
  RandomStreams direct = shuffled;
  NormalSource cachedNormal{RandomStreams::kRainAmountSlot};
  NormalSource directNormal{RandomStreams::kRainAmountSlot};
  auto expected = std::make_unique<Direct>();
  drawDirectly(direct, directNormal, *expected);
  expectSame(CalibrationDeviates::draw(shuffled, cachedNormal), *expected);
  for (int k = 1; k <= RandomStreams::kStreamCount; ++k) EXPECT_EQ(shuffled.seed(k), direct.seed(k)) << "stream " << k;
}

}  // namespace
}  // namespace kova
