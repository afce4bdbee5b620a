#pragma once

#include <array>

#include "generator/daily_loop.h"
#include "records/day_state.h"
#include "records/station_parameters.h"
#include "records/wet_state.h"

namespace kova {

// The day parameters of one run by interpolation month, weight and the
// previous day's wet state: 12 x 31 x 2 combinations, far fewer than the
// days of a long run. Each entry is made by interpolateDayParameters the
// first time a day needs it and kept, so a day gets exactly the values
// interpolating would give it. Weights outside 0..30 (days before the year's
// first, from a start date before it) are interpolated every time.
class DayParameterTable {
 public:
  explicit DayParameterTable(const StationParameters& station) : station_(station) {}

  const DayParameters& of(const InterpolationWeight& weight, WetState previousDay) {
    const int state = static_cast<int>(previousDay) - 1;
    if (weight.weight < 0 || weight.weight > kWeights - 1 || weight.month < 1 || weight.month > 12 || state < 0 ||
        state > 1) {
      interpolateDayParameters(station_, weight, previousDay, outside_);
      return outside_;
    }
    Entry& entry = entries_[static_cast<size_t>(((weight.month - 1) * kWeights + weight.weight) * 2 + state)];
    if (!entry.made) {
      interpolateDayParameters(station_, weight, previousDay, entry.day);
      entry.made = true;
    }
    return entry.day;
  }

 private:
  static constexpr int kWeights = 31;
  struct Entry {
    bool made = false;
    DayParameters day;
  };
  const StationParameters& station_;
  std::array<Entry, 12 * kWeights * 2> entries_{};
  DayParameters outside_;
};

}  // namespace kova
