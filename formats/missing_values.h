#pragma once

// The codes by which kova's input files mark a value as missing, named once
// for the generator that fills the gaps and for kova-stats, which must read
// the same files the same way.
namespace kova::missing {

// The measured daily weather file (formats/daily_record.h). A precipitation
// above kAbove is missing (the day is generated); one below 0 marks a wet
// day whose amount is drawn. Radiation and wind speed are missing below
// kPositiveBelow or above kAbove; a humidity below kPositiveBelow is
// missing, one outside 0..1 a dew point (missing at kAbove or more in a
// file of dew points). A maximum or minimum temperature above
// kTemperatureAbove is missing.
inline constexpr float kAbove = 900.0f;
inline constexpr float kTemperatureAbove = 98.0f;
inline constexpr float kPositiveBelow = 1e-5f;

// The monthly statistics and site files: a value below kUnsetBelow (a
// blank field reads as 0) is left out and takes the value the preparation
// derives; a rainfall standard deviation or skew below kRainShapeBelow
// leaves the month's amounts to the exponential form.
inline constexpr float kUnsetBelow = 1e-10f;
inline constexpr float kRainShapeBelow = 1e-5f;

}  // namespace kova::missing
