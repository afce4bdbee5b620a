#pragma once

#include <cstdint>

namespace kova::minstd {

// Where a state of the random streams' generator lies on its one cycle.
//
// The streams step s' = 16807 s mod p with p = 2^31 - 1 prime and 16807 a
// primitive root of p, so the states 1..p-1 form a single cycle of length
// p - 1 = 2147483646 and the state at position n is 16807^n mod p. Stepping
// a state k times moves it k positions on; two streams can share numbers
// only where their positions overlap.
//
// The cycle length factors into small primes (2 3^2 7 11 31 151 331), so the
// position of any state, its discrete logarithm, takes a few hundred
// multiplications by the Pohlig-Hellman reduction.
inline constexpr std::int64_t kModulus = 2147483647;
inline constexpr std::int64_t kMultiplier = 16807;
inline constexpr std::int64_t kCycleLength = kModulus - 1;

// base^exponent mod p. REQUIRES: 0 <= base < p, exponent >= 0.
std::int64_t powerMod(std::int64_t base, std::int64_t exponent);

// The state at `position` (taken modulo the cycle length).
std::int32_t stateAt(std::int64_t position);

// The position of `state` in 0..kCycleLength-1. REQUIRES: 1 <= state < p.
std::int64_t positionOf(std::int32_t state);

// The position `steps` further on, within 0..kCycleLength-1.
inline std::int64_t positionAfter(std::int64_t position, std::int64_t steps) {
  std::int64_t p = (position + steps) % kCycleLength;
  return p < 0 ? p + kCycleLength : p;
}

}  // namespace kova::minstd
