#pragma once

#include <cstdint>

#include "generator/random_streams.h"

namespace kova::testing {

// Steering a stream onto a chosen draw: a stream's next uniform number is
// that of the successor of its state, so the test sets the predecessor.
inline constexpr std::int64_t kModulus = 2147483647;
// 16807 * 1407677000 = 1 modulo 2^31 - 1.
inline constexpr std::int64_t kInverseMultiplier = 1407677000;
static_assert((16807 * kInverseMultiplier) % kModulus == 1);

inline constexpr std::int32_t kStateOfOne = 2147483646;  // uniform exactly 1.0
inline constexpr std::int32_t kSmallestState = 1;        // uniform about 4.66e-10

constexpr std::int32_t predecessorOf(std::int32_t next) {
  return static_cast<std::int32_t>((next * kInverseMultiplier) % kModulus);
}

// A state whose uniform number is numerator / denominator, rounded down to a state.
constexpr std::int32_t stateAt(std::int64_t numerator, std::int64_t denominator) {
  return static_cast<std::int32_t>(kModulus * numerator / denominator);
}

// The next draw of `stream` comes from state `next`.
inline void setNextState(RandomStreams& streams, int stream, std::int32_t next) {
  streams.setSeed(stream, predecessorOf(next));
}

inline double wide(float x) { return static_cast<double>(x); }

}  // namespace kova::testing
