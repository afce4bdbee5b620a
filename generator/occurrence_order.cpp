#include "generator/occurrence_order.h"

#include <algorithm>
#include <cmath>

#include "records/station_model.h"

namespace kova {

float higherOrderProbability(float p, float r, bool dayBeforeWet) {
  p = std::clamp(p, 0.0f, 1.0f);
  const float c = 4.0f * p * (1.0f - p) * (r - 1.0f);
  // c >= -4 p (1 - p) >= -1; the rounding of p (1 - p) may pass it.
  const float q0 = 2.0f * p / (1.0f + std::sqrt(std::max(1.0f + c, 0.0f)));
  if (!dayBeforeWet) return q0;
  return r * q0 / ((1.0f - q0) + r * q0);
}

OccurrenceOrderTerm::OccurrenceOrderTerm(const StationOccurrenceModel& model) {
  for (size_t s = 0; s < 4; ++s) {
    const SeasonOccurrence& o = model.seasons[s];
    seasons_[s].afterDry = o.order != OccurrenceOrder::kFirst;
    seasons_[s].afterWet = o.order == OccurrenceOrder::kSecond;
    seasons_[s].ratioAfterDry = std::exp(o.afterDry);
    seasons_[s].ratioAfterWet = std::exp(o.afterWet);
  }
}

float OccurrenceOrderTerm::wetProbability(float p, WetState yesterday, WetState dayBefore, int month) const {
  const Season& s = seasons_[seasonOfCalendarMonth(month)];
  const bool wet = dayBefore == WetState::kWet;
  if (yesterday == WetState::kWet) return s.afterWet ? higherOrderProbability(p, s.ratioAfterWet, wet) : p;
  return s.afterDry ? higherOrderProbability(p, s.ratioAfterDry, wet) : p;
}

}  // namespace kova
