#include "generator/random_streams.h"

#include <cmath>

#include "generator/realizations.h"

namespace kova {

std::int32_t RandomStreams::advance(std::int32_t& state) {
  std::int32_t q = state / 127773;
  std::int32_t r = state - 127773 * q;
  std::int32_t t = 16807 * r - 2836 * q;
  if (t < 0) t = t + 2147483647;
  state = t;
  return t;
}

float RandomStreams::toUniform(std::int32_t state) {
  // The one place the model works in double: the scaled state is rounded
  // to the nearest float, so the largest states give exactly 1.0.
  return static_cast<float>(static_cast<double>(state) * 4.656612875e-10);
}

void RandomStreams::seedStreams() {
  seeds_ = kInitialSeeds;
  shuffleState_ = kShuffleSeed;
  family_ = StreamFamily::kMinstd;
}

void RandomStreams::seedRealization(const Realization& realization) {
  family_ = realization.family;
  for (int k = 1; k <= kSlotCount; ++k) {
    if (family_ == StreamFamily::kPcg32)
      pcg_[k] = pcgRealizationStream(realization.number, k);
    else
      seeds_[k] = minstdRealizationSeed(realization.number, k);
  }
}

void RandomStreams::resetSlots() {
  for (int k = 1; k <= kSlotCount; ++k) streamSlots_[k] = k;
}

void RandomStreams::warmUpStreams(int generatorCycles) {
  for (int m = 1; m <= kSlotCount; ++m) {
    float u = nextUniformOfStream(kMasterStream);
    int n = static_cast<int>(static_cast<float>(generatorCycles * 100) * u);
    for (int k = 0; k < n; ++k) nextUniformOfStream(kMasterStream);
    seeds_[m] = seeds_[kMasterStream];
  }
}

void RandomStreams::shuffleSlots() {
  for (int n = kSlotCount; n >= 2; --n) {
    float u = toUniform(advance(shuffleState_));
    int j = static_cast<int>(u * static_cast<float>(n) + 1.0f);
    if (j > n) j = n;  // a draw of exactly 1.0 stays inside the table
    std::swap(streamSlots_[n], streamSlots_[j]);
  }
}

void RandomStreams::saveSeeds() {
  for (int k = 1; k <= kSlotCount; ++k) {
    savedSeeds_[k] = seeds_[k];
    savedPcg_[k] = pcg_[k];
  }
}

void RandomStreams::restoreSeeds() {
  for (int k = 1; k <= kSlotCount; ++k) {
    seeds_[k] = savedSeeds_[k];
    pcg_[k] = savedPcg_[k];
  }
}

float standardNormal(float previous, float next) {
  float a = std::log(previous);
  float k = std::cos(6.283185f * next);
  return k * std::sqrt(-(a + a));
}

void prepareStreams(RandomStreams& streams, NormalSource& rainNormal, NormalSource& residualNormal,
                    int generatorCycles, const Realization& realization) {
  streams.seedStreams();
  streams.resetSlots();
  if (realization.number > 0) streams.seedRealization(realization);
  rainNormal.previous = streams.nextUniform(RandomStreams::kRainAmountSlot);
  streams.nextUniform(RandomStreams::kRainFractionSlot);
  residualNormal.previous = streams.nextUniform(RandomStreams::kResidualSlot);
  if (generatorCycles > 0 && realization.number <= 0) {
    streams.warmUpStreams(generatorCycles);
    streams.shuffleSlots();
  }
  streams.saveSeeds();
}

}  // namespace kova
