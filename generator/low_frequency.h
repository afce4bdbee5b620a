#pragma once

#include <array>

#include "generator/random_streams.h"
#include "records/station_model.h"

namespace kova {

// The monthly perturbations of a fitted model (station_model.h), drawn from
// their own slot so that no other variable's draws move: one standard
// normal deviate of each of the three processes when a month begins, four
// uniform numbers in the run's first month (the source's first number),
// three in every later one.
class LowFrequencyPerturbation {
 public:
  explicit LowFrequencyPerturbation(const LowFrequency& parameters);

  // Advances the processes into `month`; the run's first call starts them
  // from their stationary distribution.
  void startMonth(int month, RandomStreams& streams);

  float tmaxShift() const { return shift_[LowFrequency::kTmax]; }
  float tminShift() const { return shift_[LowFrequency::kTmin]; }
  // The factor of the month's wet-day amounts; never below kSmallestFactor.
  float precipitationFactor() const { return factor_; }
  static constexpr float kSmallestFactor = 0.1f;

 private:
  const LowFrequency& p_;
  std::array<float, 3> innovation_{};  // sqrt(1 - phi^2)
  std::array<float, 3> state_{};
  std::array<float, 3> shift_{};
  float factor_ = 1.0f;
  bool started_ = false;
  NormalSource source_{RandomStreams::kLowFrequencySlot};
};

}  // namespace kova
