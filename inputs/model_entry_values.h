#pragma once

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace kova::model_entries {

// The seasons of the station model file, in its order.
inline constexpr const char* kSeasonNames[4] = {"DJF", "MAM", "JJA", "SON"};

// A value of an entry: a finite decimal number, nothing else.
inline std::optional<float> finiteNumber(std::string_view text) {
  float x = 0.0f;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), x);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(x)) return std::nullopt;
  return x;
}

// A value as a message shows it.
inline std::string shown(float x) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(x));
  return text;
}

}  // namespace kova::model_entries
