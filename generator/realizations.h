#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "generator/pcg32.h"
#include "records/realization.h"

namespace kova {

// Realizations: runs whose streams share no random number with each other,
// with the other streams of the same run, or with the streams of a run that
// names no realization.
//
// Each stream of realization r >= 1 gets a segment of its family's cycle of
// its own: a stretch of consecutive states long enough for every draw a run
// of the family's longest allowed length can make. The segments are laid
// out by arithmetic on positions of the cycle, so they are apart by
// construction, not by chance; docs/realizations.md gives the figures.

// The most uniform numbers stream k (1..9) is allowed per simulated day.
// Under a realization the slot table is the identity, so stream k serves
// slot k. Bound from the daily loop: one wet/dry draw, one rain amount, up
// to three residual updates of three normal deviates each (a measured day
// that lacks temperatures, radiation and humidity), one rainfall fraction,
// one wind speed, one humidity; the other budgets leave room for model
// extensions that draw more, so adding one does not move the segments.
inline constexpr std::array<std::int64_t, 9> kDrawsPerDay = {2, 9, 3, 2, 2, 2, 2, 2, 2};
// Draws before the first day (the normal sources' first numbers) and spare.
inline constexpr std::int64_t kDrawsBeforeDays = 4;
// A run's days are at most its years times this.
inline constexpr std::int64_t kMostDaysPerYear = 366;

// Disjoint blocks on a cycle of positions 0..cycleLength-1: block r (1, 2,
// ...) holds one segment per stream, in stream order, and no block meets a
// reserved interval. Blocks fill the gaps between the reserved intervals in
// order of position, going round the cycle from `origin`.
class SegmentLayout {
 public:
  struct Interval {
    std::int64_t start;   // a position
    std::int64_t length;  // the positions start .. start+length-1, wrapping
  };
  SegmentLayout(std::int64_t cycleLength, std::int64_t origin, std::vector<Interval> reserved,
                std::vector<std::int64_t> segmentLengths);

  std::int64_t blockLength() const { return blockLength_; }
  std::int64_t capacity() const { return capacity_; }  // the number of whole blocks
  // The first position of stream `stream`'s segment (1-based) in block
  // `block` (1..capacity()).
  std::int64_t segmentStart(std::int64_t block, int stream) const;

 private:
  struct Gap {
    std::int64_t start;
    std::int64_t blocks;       // whole blocks it holds
    std::int64_t blocksBefore;  // in the gaps before it
  };
  std::int64_t cycleLength_;
  std::int64_t origin_;
  std::vector<std::int64_t> segmentOffsets_;
  std::int64_t blockLength_ = 0;
  std::int64_t capacity_ = 0;
  std::vector<Gap> gaps_;
};

// The layout of the built-in streams' realizations: every segment apart
// from the stretches any run without a realization can reach (the built-in
// seeds with their longest runs, the warm-up's master stream with its
// largest cycle count, the slot shuffle's stream).
const SegmentLayout& minstdRealizations();

// The starting state of stream k (1..9) of a realization (number >= 1).
std::int32_t minstdRealizationSeed(std::int32_t realization, int stream);
Pcg32 pcgRealizationStream(std::int32_t realization, int stream);

}  // namespace kova
