#include "generator/low_frequency.h"

#include <algorithm>
#include <cmath>

namespace kova {

LowFrequencyPerturbation::LowFrequencyPerturbation(const LowFrequency& parameters) : p_(parameters) {
  for (size_t k = 0; k < 3; ++k) {
    const float phi = p_.persistence[k];
    innovation_[k] = std::sqrt(1.0f - phi * phi);
  }
}

void LowFrequencyPerturbation::startMonth(int month, RandomStreams& streams) {
  if (!started_) source_.previous = streams.nextUniform(source_.slot);
  for (size_t k = 0; k < 3; ++k) {
    const float e = source_.draw(streams);
    state_[k] = started_ ? p_.persistence[k] * state_[k] + innovation_[k] * e : e;
    shift_[k] = p_.stdDev[k][month] * state_[k];
  }
  started_ = true;
  factor_ = std::max(kSmallestFactor, 1.0f + shift_[LowFrequency::kPrecipitation]);
}

}  // namespace kova
