#pragma once

#include <array>
#include <cstddef>

namespace kova {

// Twelve monthly values, January first, reached by month number 1..12.
struct MonthlyValues {
  std::array<float, 12> values{};
  float& operator[](int month) { return values[static_cast<std::size_t>(month - 1)]; }
  float operator[](int month) const { return values[static_cast<std::size_t>(month - 1)]; }
};

}  // namespace kova
