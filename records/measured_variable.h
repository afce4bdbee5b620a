#pragma once

namespace kova {

// The daily variables a run may take from the measured daily weather file
// instead of generating them, numbered as the digits of the run's
// input-variables code.
enum class MeasuredVariable { kRain = 1, kTemperatures = 2, kRadiation = 3, kWindSpeed = 4, kRelativeHumidity = 5 };

inline constexpr int kMeasuredVariableCount = 5;

}  // namespace kova
