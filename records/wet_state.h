#pragma once

namespace kova {

// Whether a day was wet (at least 0.1 mm of precipitation). The wet/dry
// chain carries the previous day's state, and the monthly probabilities of a
// wet day are kept apart by it, in this order: after a dry day, after a wet day.
enum class WetState { kDry = 1, kWet = 2 };

}  // namespace kova
