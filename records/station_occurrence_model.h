#pragma once

#include <array>

namespace kova {

// The order of the wet/dry chain in one season, beyond the first-order
// chain's PW/D and PW/W (Katz 1977; Wilks & Wilby 1999).
//
// kFirst: today depends on yesterday only.
// kHybrid: after a dry day, also on the day before; after a wet day, on
//   yesterday only. A dry day that follows a wet one ends a dry spell more
//   or less readily than one inside a longer dry spell.
// kSecond: on yesterday and the day before, whatever yesterday was.
enum class OccurrenceOrder { kFirst, kHybrid, kSecond };

// The memory beyond yesterday as log odds ratios: afterDry is
//   logit P(wet | day before wet, yesterday dry) - logit P(wet | both dry),
// afterWet the same with yesterday wet. They leave the first-order
// probabilities of the statistics file as they are on average over the day
// before (generator/occurrence_order.h), so that the monthly wet days and
// PW/W the calibration matches still hold. 0 where the order leaves them out.
struct SeasonOccurrence {
  OccurrenceOrder order = OccurrenceOrder::kFirst;
  float afterDry = 0.0f, afterWet = 0.0f;
};

// One entry per season (DJF, MAM, JJA, SON, as station_model.h counts them).
struct StationOccurrenceModel {
  std::array<SeasonOccurrence, 4> seasons{};
  std::array<long, 4> lines{};  // where each season's entry is
};

}  // namespace kova
