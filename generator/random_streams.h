#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "records/one_based.h"

namespace kova {

// Ten independent uniform generators (the random streams) and the nine-slot
// table that assigns a stream to each role of the simulation. Each role draws
// only from its slot, so the sequence of one variable does not shift when
// another variable is measured instead of drawn.
//
// Each stream is the minimal standard generator s' = 16807 s mod (2^31 - 1).
// Schrage's method keeps the product within 32 bits: with q = m div 16807 =
// 127773 and r = m mod 16807 = 2836, 16807 (s mod q) - r (s div q) is s' or
// s' - m. Good enough for weather; not for anything that needs real entropy.
class RandomStreams {
 public:
  static constexpr int kStreamCount = 10;
  static constexpr int kSlotCount = 9;
  static constexpr int kMasterStream = 10;

  // Slot roles.
  static constexpr int kWetDrySlot = 1;
  static constexpr int kResidualSlot = 2;
  static constexpr int kRainAmountSlot = 3;
  static constexpr int kRainFractionSlot = 4;
  static constexpr int kWindSlot = 5;
  static constexpr int kHumiditySlot = 7;

  // seeds[1..10] = kInitialSeeds; the slot table is not touched.
  void seedStreams();
  void resetSlots();  // slot k served by stream k
  float nextUniformOfStream(int stream);
  float nextUniform(int slot) { return nextUniformOfStream(streamSlots_[slot]); }

  void warmUpStreams(int generatorCycles);
  void shuffleSlots();
  void saveSeeds();
  void restoreSeeds();

  std::int32_t seed(int stream) const { return seeds_[stream]; }
  int streamOfSlot(int slot) const { return streamSlots_[slot]; }
  void setSeed(int stream, std::int32_t value) { seeds_[stream] = value; }
  void setShuffleState(std::int32_t state) { shuffleState_ = state; }

  static std::int32_t advance(std::int32_t& state);
  static float toUniform(std::int32_t state);

 private:
  OneBased<std::int32_t, kStreamCount> seeds_{};  // by stream number
  OneBased<int, kSlotCount> streamSlots_{{1, 2, 3, 4, 5, 6, 7, 8, 9}};  // the stream of each slot
  OneBased<std::int32_t, kSlotCount> savedSeeds_{};  // of streams 1..9
  std::int32_t shuffleState_ = kShuffleSeed;

 public:
  // The shuffle stream restarts from this state in every run, so a cycle
  // count always gives the same slot order.
  static constexpr std::int32_t kShuffleSeed = 12345;
};

inline constexpr OneBased<std::int32_t, RandomStreams::kStreamCount> kInitialSeeds{
    {748932582, 1985072130, 1631331038, 67377721, 366304404, 1094585182, 1767585417, 1980520317, 392682216,
     64298628}};

// Normal deviate from two uniform numbers: cos(2 pi next) sqrt(-2 ln previous).
float standardNormal(float previous, float next);

// A source of standard normal deviates that pairs each new uniform number of
// its slot with the one it drew before.
struct NormalSource {
  int slot;
  float previous = 0.0f;

  float draw(RandomStreams& streams) {
    float v = streams.nextUniform(slot);
    float z = standardNormal(previous, v);
    previous = v;
    return z;
  }
};

// The per-run preparation before the simulation: seed, the three early
// draws, the optional warm-up and shuffle, and save.
void prepareStreams(RandomStreams& streams, NormalSource& rainNormal, NormalSource& residualNormal,
                    int generatorCycles);

}  // namespace kova
