#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "generator/pcg32.h"
#include "records/one_based.h"
#include "records/run_parameters.h"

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
//
// A realization (generator/realizations.h) starts streams 1..9 on segments
// of the cycle of their own instead, or switches them to the long-period
// PCG32 family; realization 0 of the built-in family is the seeding above.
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
  static constexpr int kLowFrequencySlot = 6;  // a fitted model's monthly perturbations

  // seeds[1..10] = kInitialSeeds, the built-in family; the slot table is
  // not touched.
  void seedStreams();
  // Streams 1..9 at the start of their segments of `realization`
  // (number >= 1): the built-in family's seeds, or the PCG32 family.
  // REQUIRES: realizationProblem() of it is empty.
  void seedRealization(const Realization& realization);
  void resetSlots();  // slot k served by stream k
  float nextUniformOfStream(int stream) {
    if (family_ == StreamFamily::kPcg32) [[unlikely]]
      return pcgUniform(pcg_[stream].next());
    return toUniform(advance(seeds_[stream]));
  }
  float nextUniform(int slot) { return nextUniformOfStream(streamSlots_[slot]); }

  void warmUpStreams(int generatorCycles);
  void shuffleSlots();
  void saveSeeds();
  void restoreSeeds();

  std::int32_t seed(int stream) const { return seeds_[stream]; }
  StreamFamily family() const { return family_; }
  const Pcg32& pcgStream(int stream) const { return pcg_[stream]; }
  int streamOfSlot(int slot) const { return streamSlots_[slot]; }
  void setSeed(int stream, std::int32_t value) { seeds_[stream] = value; }
  void setShuffleState(std::int32_t state) { shuffleState_ = state; }

  static std::int32_t advance(std::int32_t& state);
  static float toUniform(std::int32_t state);
  // A PCG32 output as a uniform number in (0, 1]: (x + 1) 2^-32, rounded to
  // float through double as the built-in family's numbers are, so that it
  // too can be 1.0 but never 0.
  static float pcgUniform(std::uint32_t x) {
    return static_cast<float>((static_cast<double>(x) + 1.0) * 0x1p-32);
  }

 private:
  OneBased<std::int32_t, kStreamCount> seeds_{};  // by stream number
  OneBased<int, kSlotCount> streamSlots_{{1, 2, 3, 4, 5, 6, 7, 8, 9}};  // the stream of each slot
  OneBased<std::int32_t, kSlotCount> savedSeeds_{};  // of streams 1..9
  StreamFamily family_ = StreamFamily::kMinstd;
  OneBased<Pcg32, kStreamCount> pcg_{};      // the PCG32 family's streams
  OneBased<Pcg32, kSlotCount> savedPcg_{};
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
  // A network station's deviates of the day (generator/network_field.h),
  // taken in place of draws while set.
  const float* shared = nullptr;

  float draw(RandomStreams& streams) {
    if (shared != nullptr) [[unlikely]]
      return *shared++;
    float v = streams.nextUniform(slot);
    float z = standardNormal(previous, v);
    previous = v;
    return z;
  }
};

// The per-run preparation before the simulation: seed, the three early
// draws, the optional warm-up and shuffle, and save.
// A realization above 0 replaces the seeding and excludes the warm-up.
void prepareStreams(RandomStreams& streams, NormalSource& rainNormal, NormalSource& residualNormal,
                    int generatorCycles, const Realization& realization = {});

}  // namespace kova
