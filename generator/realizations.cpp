#include "generator/realizations.h"

#include <algorithm>

#include "generator/random_streams.h"
#include "generator/stream_positions.h"

namespace kova {
namespace {

constexpr int kStreams = RandomStreams::kSlotCount;

// A run's years and generator cycles are four-column fields.
constexpr std::int64_t kMostYears = 9999;
constexpr std::int64_t kMostCycles = 9999;
// Draws the parameter preparation takes from the freshly seeded streams
// before they are seeded again (its rainfall calibration); far fewer in fact.
constexpr std::int64_t kPreparationDraws = 1000000;

std::int64_t segmentLengthFor(int stream, std::int64_t years) {
  return 1 + kDrawsBeforeDays + kDrawsPerDay[static_cast<size_t>(stream - 1)] * years * kMostDaysPerYear;
}

// Where the realizations' blocks begin: any position would do but those near
// 0 and half the cycle, whose states (1, 16807, ... and their negatives)
// give first numbers that look like a fault in a report.
constexpr std::int64_t kMinstdOrigin = 1000000007;

SegmentLayout makeMinstdLayout() {
  // What a run without a realization can reach: each built-in seed and the
  // states after it, as many as the longest run could draw from any slot.
  const std::int64_t mostDrawsOfARun = 1 + kDrawsBeforeDays + kPreparationDraws +
                                       *std::max_element(kDrawsPerDay.begin(), kDrawsPerDay.end()) * kMostYears *
                                           kMostDaysPerYear;
  std::vector<SegmentLayout::Interval> reserved;
  for (int k = 1; k <= RandomStreams::kStreamCount; ++k)
    reserved.push_back({minstd::positionOf(kInitialSeeds[k]), mostDrawsOfARun});
  // The warm-up walks the master stream on and hands its states to streams
  // 1..9, each of which then runs as long as a run can.
  const std::int64_t warmUp = RandomStreams::kSlotCount * (1 + kMostCycles * 100);
  reserved.push_back({minstd::positionOf(kInitialSeeds[RandomStreams::kMasterStream]), warmUp + mostDrawsOfARun});
  reserved.push_back({minstd::positionOf(RandomStreams::kShuffleSeed), 1 + 8 * 1000});

  std::vector<std::int64_t> lengths;
  for (int k = 1; k <= kStreams; ++k) lengths.push_back(segmentLengthFor(k, kMinstdRealizationYears));
  return SegmentLayout(minstd::kCycleLength, kMinstdOrigin, std::move(reserved), std::move(lengths));
}

// Segments of the long-period family: 2^40 states each, sixteen to a
// realization, from one fixed starting point of the 2^64 cycle.
constexpr int kPcgSegmentBits = 40;
constexpr std::uint64_t kPcgStreamsPerRealization = 16;
static_assert(kPcgRealizationCapacity == std::int64_t{1} << (64 - kPcgSegmentBits - 4));
constexpr Pcg32 kPcgOrigin = Pcg32::seeded(0x853c49e6748fea9bULL, 0xda3e39cb94b95bdbULL);

}  // namespace

SegmentLayout::SegmentLayout(std::int64_t cycleLength, std::int64_t origin, std::vector<Interval> reserved,
                             std::vector<std::int64_t> segmentLengths)
    : cycleLength_(cycleLength), origin_(origin % cycleLength) {
  for (std::int64_t length : segmentLengths) {
    segmentOffsets_.push_back(blockLength_);
    blockLength_ += length;
  }
  // Reserved intervals as pieces of the line 0..cycleLength counted from the
  // origin, split where they wrap, then sorted.
  std::vector<std::pair<std::int64_t, std::int64_t>> taken;  // [begin, end)
  for (const Interval& r : reserved) {
    const std::int64_t length = std::min(r.length, cycleLength);
    const std::int64_t start = ((r.start - origin_) % cycleLength + cycleLength) % cycleLength;
    const std::int64_t end = start + length;
    if (end <= cycleLength) {
      taken.push_back({start, end});
    } else {
      taken.push_back({start, cycleLength});
      taken.push_back({0, end - cycleLength});
    }
  }
  std::sort(taken.begin(), taken.end());
  std::int64_t free = 0;  // the first position not known to be taken
  auto addGap = [&](std::int64_t begin, std::int64_t end) {
    if (end <= begin || blockLength_ == 0) return;
    const std::int64_t blocks = (end - begin) / blockLength_;
    if (blocks == 0) return;
    gaps_.push_back({begin, blocks, capacity_});
    capacity_ += blocks;
  };
  for (const auto& [begin, end] : taken) {
    addGap(free, begin);
    free = std::max(free, end);
  }
  addGap(free, cycleLength);
}

std::int64_t SegmentLayout::segmentStart(std::int64_t block, int stream) const {
  // The last gap whose first block is at or before this one.
  auto gap = std::upper_bound(gaps_.begin(), gaps_.end(), block - 1,
                              [](std::int64_t b, const Gap& g) { return b < g.blocksBefore; });
  --gap;
  const std::int64_t fromOrigin = gap->start + (block - 1 - gap->blocksBefore) * blockLength_ +
                                   segmentOffsets_[static_cast<size_t>(stream - 1)];
  return (origin_ + fromOrigin) % cycleLength_;
}

const SegmentLayout& minstdRealizations() {
  static const SegmentLayout layout = makeMinstdLayout();
  return layout;
}

std::int32_t minstdRealizationSeed(std::int32_t realization, int stream) {
  return minstd::stateAt(minstdRealizations().segmentStart(realization, stream));
}

Pcg32 pcgRealizationStream(std::int32_t realization, int stream) {
  Pcg32 g = kPcgOrigin;
  const std::uint64_t segment =
      static_cast<std::uint64_t>(realization - 1) * kPcgStreamsPerRealization + static_cast<std::uint64_t>(stream - 1);
  g.advance(segment << kPcgSegmentBits);
  return g;
}

}  // namespace kova
