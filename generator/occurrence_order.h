#pragma once

#include "records/station_occurrence_model.h"
#include "records/wet_state.h"

namespace kova {

// The day's wet probability under a season's chain of higher order
// (station_occurrence_model.h), made from the first-order probability p the
// statistics file gives the day (PW/D after a dry day, PW/W after a wet
// one) and the season's log odds ratio theta for yesterday's state:
//
//   q0 = P(wet | yesterday's state, the day before dry), q1 the same with
//   the day before wet:  logit q1 - logit q0 = theta,  (1 - p) q0 + p q1 = p.
//
// The second line keeps p as the chain's first-order probability: in a
// stationary two-state chain P(day before wet | yesterday dry) is
// P(wet | dry) itself (the chain is reversible), and P(day before wet |
// yesterday wet) is P(wet | wet); so q0 and q1 weighted by them give p
// back, and the wet days and PW/W of each month stay where the calibration
// put them (up to the seasonal change of p over a few days). The two lines
// give (1 - p)(r - 1) q0^2 + q0 - p = 0 with r = e^theta, whose root in
// 0..1 is q0 = 2p / (1 + sqrt(1 + 4 p (1 - p)(r - 1))), free of the
// cancellation of the usual form; then q1 = r q0 / (1 - q0 + r q0).
//
// The day's wet/dry draw is unchanged: one uniform of the wet/dry slot,
// against the probability this gives.
class OccurrenceOrderTerm {
 public:
  explicit OccurrenceOrderTerm(const StationOccurrenceModel& model);

  // The probability in place of p, for a day of `month`.
  float wetProbability(float p, WetState yesterday, WetState dayBefore, int month) const;

 private:
  struct Season {
    bool afterDry = false, afterWet = false;  // a term for yesterday's state
    float ratioAfterDry = 1.0f, ratioAfterWet = 1.0f;  // e^theta
  };
  Season seasons_[4];
};

// q0 (dayBeforeWet false) or q1 of the comment above, for the odds ratio r.
// p outside 0..1 is taken at the nearer end.
float higherOrderProbability(float p, float oddsRatio, bool dayBeforeWet);

}  // namespace kova
