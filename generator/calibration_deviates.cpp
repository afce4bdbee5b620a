#include "generator/calibration_deviates.h"

#include <memory>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace kova {
namespace {

unsigned floatingPointMode() {
#if defined(__x86_64__) || defined(__i386__)
  return _mm_getcsr();
#else
  return 0;
#endif
}

}  // namespace

const CalibrationDeviates& CalibrationDeviates::draw(RandomStreams& streams, NormalSource& rainNormal) {
  static thread_local std::unique_ptr<CalibrationDeviates> kept;
  if (!kept) kept = std::make_unique<CalibrationDeviates>();
  CalibrationDeviates& d = *kept;
  const int stream = streams.streamOfSlot(rainNormal.slot);
  const Start start{stream, streams.seed(stream), floatingPointMode()};
  if (d.drawn_ && d.start_ == start) {
    streams.setSeed(stream, d.seedAfter_);
    rainNormal.previous = d.previousAfter_;
    return d;
  }
  for (auto& month : d.deviates_) {
    rainNormal.previous = streams.nextUniform(rainNormal.slot);
    for (float& z : month) z = rainNormal.draw(streams);
  }
  d.drawn_ = true;
  d.start_ = start;
  d.seedAfter_ = streams.seed(stream);
  d.previousAfter_ = rainNormal.previous;
  return d;
}

}  // namespace kova
