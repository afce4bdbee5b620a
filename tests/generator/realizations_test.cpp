#include "generator/realizations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <cstdint>
#include <random>
#include <unordered_map>
#include <utility>
#include <vector>

#include "generator/pcg32.h"
#include "generator/random_streams.h"
#include "generator/stream_positions.h"

namespace kova {
namespace {

// An independent discrete logarithm (baby steps, giant steps), to check the
// Pohlig-Hellman one against.
std::int64_t positionByBabySteps(std::int32_t state) {
  const std::int64_t m = 46341;  // > sqrt(2^31)
  std::unordered_map<std::int64_t, std::int64_t> baby;
  std::int64_t x = 1;
  for (std::int64_t j = 0; j < m; ++j, x = x * minstd::kMultiplier % minstd::kModulus) baby.emplace(x, j);
  // g^-m by Fermat: g^(p-1-m).
  const std::int64_t giant = minstd::powerMod(minstd::kMultiplier, minstd::kCycleLength - m);
  std::int64_t y = state;
  for (std::int64_t i = 0; i < m; ++i, y = y * giant % minstd::kModulus)
    if (auto it = baby.find(y); it != baby.end()) return i * m + it->second;
  return -1;
}

TEST(StreamPositions, BuiltInSeedsSitWhereTwoIndependentLogarithmsPutThem) {
  std::vector<std::int32_t> states;
  for (int k = 1; k <= RandomStreams::kStreamCount; ++k) states.push_back(kInitialSeeds[k]);
  states.push_back(RandomStreams::kShuffleSeed);
  states.push_back(1);                                     // position 0
  states.push_back(static_cast<std::int32_t>(minstd::kModulus - 1));  // half the cycle: -1
  for (std::int32_t s : states) {
    const std::int64_t p = minstd::positionOf(s);
    EXPECT_EQ(p, positionByBabySteps(s)) << s;
    EXPECT_EQ(minstd::stateAt(p), s) << s;
  }
  EXPECT_EQ(minstd::positionOf(static_cast<std::int32_t>(minstd::kModulus - 1)), minstd::kCycleLength / 2);
}

TEST(StreamPositions, SteppingAStreamMovesItsPositionOnByOne) {
  std::mt19937 random(7);
  for (int trial = 0; trial < 20; ++trial) {
    std::int32_t state = static_cast<std::int32_t>(1 + random() % (minstd::kModulus - 1));
    const std::int64_t start = minstd::positionOf(state);
    const int steps = 1 + static_cast<int>(random() % 5000);
    for (int k = 0; k < steps; ++k) RandomStreams::advance(state);
    EXPECT_EQ(minstd::positionOf(state), minstd::positionAfter(start, steps));
    EXPECT_EQ(minstd::stateAt(start + steps), state);
  }
}

// Marks positions of a small cycle; fails on a position marked twice.
struct Occupancy {
  explicit Occupancy(std::int64_t n) : taken(static_cast<size_t>(n), false) {}
  bool mark(std::int64_t start, std::int64_t length) {
    for (std::int64_t k = 0; k < length; ++k) {
      auto p = static_cast<size_t>((start + k) % static_cast<std::int64_t>(taken.size()));
      if (taken[p]) return false;
      taken[p] = true;
    }
    return true;
  }
  std::vector<bool> taken;
};

struct LayoutCase {
  const char* name;
  std::int64_t cycle;
  std::int64_t origin;
  std::vector<SegmentLayout::Interval> reserved;
  std::vector<std::int64_t> segments;
};

class SmallLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(SmallLayout, BlocksMissTheReservedStretchesAndEachOtherAndNoFreeRunIsLeftOver) {
  const LayoutCase& c = GetParam();
  SegmentLayout layout(c.cycle, c.origin, c.reserved, c.segments);
  Occupancy cycle(c.cycle);
  for (const auto& r : c.reserved) {
    Occupancy own(c.cycle);
    own.mark(r.start, std::min(r.length, c.cycle));
    for (size_t p = 0; p < own.taken.size(); ++p)
      if (own.taken[p]) cycle.taken[p] = true;  // reserved intervals may overlap one another
  }
  const std::vector<bool> reserved = cycle.taken;
  for (std::int64_t b = 1; b <= layout.capacity(); ++b)
    for (int k = 1; k <= static_cast<int>(c.segments.size()); ++k)
      EXPECT_TRUE(cycle.mark(layout.segmentStart(b, k), c.segments[static_cast<size_t>(k - 1)]))
          << c.name << " block " << b << " stream " << k;
  // Brute force: walking round from the origin, a block fits wherever a run
  // of free positions is long enough; the layout must use every such place.
  std::int64_t expected = 0;
  std::int64_t run = 0;
  for (std::int64_t k = 0; k < c.cycle; ++k) {
    if (reserved[static_cast<size_t>((c.origin + k) % c.cycle)]) {
      run = 0;
    } else if (++run == layout.blockLength()) {
      ++expected;
      run = 0;
    }
  }
  EXPECT_EQ(layout.capacity(), expected) << c.name;
  // Consecutive segments of a block follow each other.
  if (layout.capacity() > 0 && c.segments.size() > 1) {
    EXPECT_EQ((layout.segmentStart(1, 2) - layout.segmentStart(1, 1) + c.cycle) % c.cycle, c.segments[0]);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SmallLayout,
    ::testing::Values(LayoutCase{"nothing reserved", 100, 0, {}, {3, 4, 2}},
                      LayoutCase{"a reserved stretch wraps past the end", 97, 10, {{90, 20}}, {5, 1}},
                      LayoutCase{"overlapping reserved stretches", 200, 3, {{10, 30}, {25, 40}, {150, 7}}, {6, 6, 6}},
                      LayoutCase{"gaps too small for a block", 60, 0, {{0, 10}, {15, 10}, {30, 25}}, {4, 3}},
                      LayoutCase{"origin inside a reserved stretch", 120, 50, {{40, 30}, {100, 5}}, {2, 9, 1}},
                      LayoutCase{"a block longer than the cycle", 30, 0, {}, {20, 20}}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) {
      std::string name;
      for (const char* c = info.param.name; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      return name;
    });

TEST(MinstdRealizations, EverySegmentIsApartFromEveryOtherAndFromTheDefaultRunsReach) {
  const SegmentLayout& layout = minstdRealizations();
  // The count the run control file is checked against is the layout's.
  ASSERT_EQ(layout.capacity(), kMinstdRealizationCapacity);
  // Every realization's segments and the default run's stretches, as
  // intervals of positions: sorted, none may overlap the next.
  std::vector<std::pair<std::int64_t, std::int64_t>> intervals;  // start, length
  for (std::int64_t r = 1; r <= layout.capacity(); ++r)
    for (int k = 1; k <= RandomStreams::kSlotCount; ++k) {
      const std::int64_t length =
          1 + kDrawsBeforeDays + kDrawsPerDay[static_cast<size_t>(k - 1)] * kMinstdRealizationYears * kMostDaysPerYear;
      intervals.push_back({layout.segmentStart(r, k), length});
    }
  // What a run without a realization reaches: 9999 years at 9 draws a day
  // from every built-in seed, and the warm-up's walk of the master stream.
  // These stretches may overlap one another (the built-in streams were never
  // kept apart), so they join into one interval where they meet.
  const std::int64_t reach = 9LL * 9999 * 366;
  std::vector<std::pair<std::int64_t, std::int64_t>> defaults;  // start, end
  for (int k = 1; k <= RandomStreams::kStreamCount; ++k) {
    const std::int64_t start = minstd::positionOf(kInitialSeeds[k]);
    defaults.push_back({start, start + reach + (k == 10 ? 9LL * 999901 : 0)});
  }
  std::sort(defaults.begin(), defaults.end());
  std::vector<std::pair<std::int64_t, std::int64_t>> joined;
  for (const auto& d : defaults) {
    if (!joined.empty() && d.first <= joined.back().second)
      joined.back().second = std::max(joined.back().second, d.second);
    else
      joined.push_back(d);
  }
  for (const auto& [start, end] : joined) {
    if (end <= minstd::kCycleLength) {
      intervals.push_back({start, end - start});
    } else {
      intervals.push_back({start, minstd::kCycleLength - start});
      intervals.push_back({0, end - minstd::kCycleLength});
    }
  }
  std::sort(intervals.begin(), intervals.end());
  for (size_t i = 0; i + 1 < intervals.size(); ++i)
    ASSERT_LE(intervals[i].first + intervals[i].second, intervals[i + 1].first) << "interval " << i;
  const auto& last = intervals.back();
  EXPECT_LE(last.first + last.second, intervals.front().first + minstd::kCycleLength);
}

TEST(MinstdRealizations, SeedsAreTheSegmentStartsAndSteppingReachesTheSegmentsEnd) {
  for (std::int32_t r : {1, 2, 367, 735}) {
    for (int k = 1; k <= RandomStreams::kSlotCount; ++k) {
      const std::int64_t start = minstdRealizations().segmentStart(r, k);
      std::int32_t state = minstdRealizationSeed(r, k);
      EXPECT_EQ(minstd::positionOf(state), start);
      if (r != 735 || k != 2) continue;
      // One whole residual segment, stepped.
      const std::int64_t length = kDrawsPerDay[1] * kMinstdRealizationYears * kMostDaysPerYear;
      for (std::int64_t n = 0; n < length; ++n) RandomStreams::advance(state);
      EXPECT_EQ(state, minstd::stateAt(start + length));
    }
  }
}

TEST(Pcg32, GivesThePublishedFirstNumbers) {
  // The PCG reference demonstration: seeded with state 42, sequence 54.
  Pcg32 g = Pcg32::seeded(42, 54);
  for (std::uint32_t expected : {0xa15c02b7u, 0x7b47f409u, 0xba1d3330u, 0x83d2f293u, 0xbfa4784bu, 0xcbed606eu})
    EXPECT_EQ(g.next(), expected);
}

TEST(Pcg32, JumpingAheadEqualsStepping) {
  for (std::uint64_t steps : {0ull, 1ull, 2ull, 63ull, 64ull, 1000ull, 12345ull}) {
    Pcg32 stepped = Pcg32::seeded(7, 11);
    Pcg32 jumped = stepped;
    for (std::uint64_t k = 0; k < steps; ++k) stepped.next();
    jumped.advance(steps);
    EXPECT_EQ(jumped, stepped) << steps;
  }
  // A whole turn of the 2^64 cycle comes back.
  Pcg32 g = Pcg32::seeded(1, 2);
  Pcg32 turned = g;
  turned.advance(std::uint64_t{1} << 63);
  turned.advance(std::uint64_t{1} << 63);
  EXPECT_EQ(turned, g);
}

TEST(PcgRealizations, StreamsAre2To40DrawsApartAndRealizationsFollowEachOther) {
  Pcg32 first = pcgRealizationStream(1, 1);
  Pcg32 next = first;
  next.advance(std::uint64_t{1} << 40);
  EXPECT_EQ(pcgRealizationStream(1, 2), next);
  Pcg32 later = first;
  later.advance(std::uint64_t{16} << 40);
  EXPECT_EQ(pcgRealizationStream(2, 1), later);
  EXPECT_EQ(realizationCapacity(StreamFamily::kPcg32), std::int64_t{1} << 20);
}

TEST(RandomStreamsUniform, PcgNumbersLieInZeroToOneAndReachOne) {
  EXPECT_EQ(RandomStreams::pcgUniform(0xffffffffu), 1.0f);
  EXPECT_GT(RandomStreams::pcgUniform(0u), 0.0f);
  EXPECT_EQ(RandomStreams::pcgUniform(0u), static_cast<float>(0x1p-32));
}

struct ProblemCase {
  Realization realization;
  int years;
  const char* expected;  // empty: no problem
};

TEST(RealizationProblem, NamesWhatARunCannotHave) {
  const ProblemCase cases[] = {
      {{0, StreamFamily::kMinstd}, 9999, ""},
      {{1, StreamFamily::kMinstd}, 300, ""},
      {{735, StreamFamily::kMinstd}, 300, ""},
      {{1, StreamFamily::kMinstd}, 301, "allow runs of at most 300 years; this run asks for 301"},
      {{736, StreamFamily::kMinstd}, 10, "realization 736 is beyond the 735 realizations of the MINSTD streams"},
      {{-1, StreamFamily::kMinstd}, 10, "is negative"},
      {{0, StreamFamily::kPcg32}, 10, "realizations 1 and up, not 0"},
      {{1000, StreamFamily::kPcg32}, 1000, ""},
      {{1048577, StreamFamily::kPcg32}, 10, "beyond the 1048576 realizations of the PCG32 streams"},
  };
  for (const ProblemCase& c : cases) {
    const std::string problem = realizationProblem(c.realization, c.years);
    if (*c.expected == '\0')
      EXPECT_EQ(problem, "") << c.realization.number;
    else
      EXPECT_NE(problem.find(c.expected), std::string::npos) << problem;
  }
}

}  // namespace
}  // namespace kova
