#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "generator/random_streams.h"

namespace kova {

// The standard normal deviates the skewed-normal rainfall calibration draws:
// for each month a fresh first uniform number of the rain amount slot, then
// 1000 deviates of its normal source. Which deviates come depends only on
// the stream serving that slot and its state when the calibration starts,
// and on the floating-point mode; every run seeds its streams afresh, so the
// runs of a process start the calibration from the same state. The deviates
// are drawn once per state (in each thread) by the normal source's own
// draws and replayed after: the same numbers, bit for bit, with the stream
// and the source left as drawing them would leave them.
class CalibrationDeviates {
 public:
  static constexpr int kDrawsPerMonth = 1000;

  // The deviates from the streams' present state, drawn or replayed; the
  // stream and `rainNormal` end as after the draws.
  static const CalibrationDeviates& draw(RandomStreams& streams, NormalSource& rainNormal);

  std::span<const float, kDrawsPerMonth> month(int m) const {
    return std::span<const float, kDrawsPerMonth>(deviates_[static_cast<size_t>(m - 1)]);
  }

 private:
  struct Start {
    int stream = 0;
    std::int32_t seed = 0;
    unsigned floatingPointMode = 0;
    bool operator==(const Start&) const = default;
  };
  bool drawn_ = false;
  Start start_;
  std::int32_t seedAfter_ = 0;
  float previousAfter_ = 0.0f;
  std::array<std::array<float, kDrawsPerMonth>, 12> deviates_{};
};

}  // namespace kova
