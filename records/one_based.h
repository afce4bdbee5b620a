#pragma once

#include <array>
#include <cstddef>

namespace kova {

// A fixed number of values reached by the numbers the input files and the
// reports use: 1..N, or the enumerators of an enum whose first one is 1. It
// is the one place that turns such a number into an array position. The
// sanitize build checks every position (_GLIBCXX_ASSERTIONS makes
// std::array::operator[] stop the program on one out of range); the other
// builds do not pay for the check.
template <typename T, std::size_t N, typename Number = int>
struct OneBased {
  std::array<T, N> values{};

  static constexpr std::size_t size() { return N; }
  static constexpr std::size_t position(Number n) { return static_cast<std::size_t>(static_cast<int>(n) - 1); }
  constexpr T& operator[](Number n) { return values[position(n)]; }
  constexpr const T& operator[](Number n) const { return values[position(n)]; }

  friend constexpr bool operator==(const OneBased&, const OneBased&) = default;
};

}  // namespace kova
