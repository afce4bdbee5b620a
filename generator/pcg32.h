#pragma once

#include <cstdint>

namespace kova {

// The PCG32 generator (O'Neill 2014, "PCG: A family of simple fast
// space-efficient statistically good algorithms for random number
// generation", XSH RR 64/32): a 64-bit linear congruential state
// s' = a s + c mod 2^64, of full period 2^64 for any odd c, seen through a
// permutation that xors its high bits down and rotates them by its top five
// bits. Not for anything that needs real entropy.
//
// Jumping ahead n steps is the same congruence with a^n and
// c (a^(n-1) + ... + 1), both found in O(log n) squarings (Brown 1994,
// "Random number generation with arbitrary strides"), so disjoint segments
// of the one cycle are placed by arithmetic, not by stepping.
class Pcg32 {
 public:
  static constexpr std::uint64_t kMultiplier = 6364136223846793005ULL;

  constexpr Pcg32() = default;
  constexpr Pcg32(std::uint64_t state, std::uint64_t increment) : state_(state), increment_(increment | 1u) {}

  // The reference seeding: stream `sequence`, starting point `initialState`.
  static constexpr Pcg32 seeded(std::uint64_t initialState, std::uint64_t sequence) {
    Pcg32 g(0, (sequence << 1u) | 1u);
    g.next();
    g.state_ += initialState;
    g.next();
    return g;
  }

  constexpr std::uint32_t next() {
    const std::uint64_t old = state_;
    state_ = old * kMultiplier + increment_;
    const auto xorShifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rotation = static_cast<std::uint32_t>(old >> 59u);
    return (xorShifted >> rotation) | (xorShifted << ((32u - rotation) & 31u));
  }

  // The state `steps` draws on (steps taken modulo 2^64).
  constexpr void advance(std::uint64_t steps) {
    std::uint64_t multiplier = kMultiplier;
    std::uint64_t increment = increment_;
    std::uint64_t accumulatedMultiplier = 1;
    std::uint64_t accumulatedIncrement = 0;
    while (steps > 0) {
      if (steps & 1u) {
        accumulatedMultiplier *= multiplier;
        accumulatedIncrement = accumulatedIncrement * multiplier + increment;
      }
      increment = (multiplier + 1) * increment;
      multiplier *= multiplier;
      steps >>= 1u;
    }
    state_ = accumulatedMultiplier * state_ + accumulatedIncrement;
  }

  constexpr std::uint64_t state() const { return state_; }
  constexpr std::uint64_t increment() const { return increment_; }
  friend constexpr bool operator==(const Pcg32&, const Pcg32&) = default;

 private:
  std::uint64_t state_ = 0;
  std::uint64_t increment_ = 1;
};

}  // namespace kova
