#include "generator/random_streams.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "reports/seed_report.h"
#include "stream_control.h"
#include "textio/text_file.h"

namespace kova {
namespace {

using testing::kSmallestState;
using testing::kStateOfOne;
using testing::predecessorOf;
using testing::wide;

// The seeds of streams 1..9 after a warm-up of one cycle.
constexpr std::array<std::int32_t, 9> kOneCycleSeeds = {128290922, 1920710459, 1179436410, 733417014, 1260529750,
                                                         1618608510, 676848178, 1608944226, 232807808};

// The streams of slots 1..9 after the shuffle from the run's shuffle seed
// 12345. Its draws are 0.0966, 0.834, 0.948, 0.0359, 0.0115, 0.0512, 0.766
// and 0.585, so slots 9..2 trade with slots 1, 7, 7, 1, 1, 1, 3 and 2.
const std::vector<int> kShuffledStreams = {4, 2, 3, 5, 6, 9, 8, 7, 1};

// The per-run stream preparation and its report, as a run does them.
void prepareAndReport(RandomStreams& streams, NormalSource& rainNormal, NormalSource& residualNormal, int cycles,
                      OutputFile& summary) {
  prepareStreams(streams, rainNormal, residualNormal, cycles);
  writeSeedReport(summary, streams, cycles);
}

// Runs `write` on a fresh output file and returns what it wrote.
template <typename Write>
std::string writtenBy(Write write) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("kova-seeds-" + std::to_string(::getpid()) + ".txt");
  {
    OutputFile out;
    out.open(path.string());
    write(out);
    out.close();
  }
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::filesystem::remove(path);
  return text.str();
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  EXPECT_EQ(start, text.size()) << "text after the last CR LF";
  return lines;
}

std::vector<long> numbersOf(const std::string& line) {
  std::istringstream in(line);
  std::vector<long> numbers;
  for (long n; in >> n;) numbers.push_back(n);
  return numbers;
}

TEST(RandomStreams, FirstDrawsOfFreshStreams) {
  struct Case {
    int stream;
    std::int32_t seed;
    double uniform;
  } cases[] = {{1, 908250607, 0.42293715}, {2, 1948832765, 0.90749598}, {3, 857034417, 0.39908776},
               {4, 693474878, 0.32292441}};
  RandomStreams streams;
  streams.seedStreams();
  for (const Case& c : cases) {
    EXPECT_NEAR(wide(streams.nextUniformOfStream(c.stream)), c.uniform, 1e-8) << "stream " << c.stream;
    EXPECT_EQ(streams.seed(c.stream), c.seed) << "stream " << c.stream;
  }
  EXPECT_EQ(streams.seed(5), 366304404);  // untouched
}

TEST(RandomStreams, UniformRange) {
  EXPECT_EQ(RandomStreams::toUniform(2147483646), 1.0f);
  EXPECT_EQ(RandomStreams::toUniform(2147483584), 1.0f);
  EXPECT_LT(RandomStreams::toUniform(2147483583), 1.0f);
  EXPECT_EQ(RandomStreams::toUniform(kSmallestState), 4.656612875e-10f);
  EXPECT_GT(RandomStreams::toUniform(kSmallestState), 0.0f);
}

TEST(RandomStreams, SlotDrawsFromItsStream) {
  RandomStreams streams;
  streams.seedStreams();
  streams.resetSlots();
  streams.shuffleSlots();
  const int stream = streams.streamOfSlot(4);
  const std::int32_t before = streams.seed(stream);
  streams.nextUniform(4);
  EXPECT_NE(streams.seed(stream), before);
  for (int other = 1; other <= RandomStreams::kStreamCount; ++other) {
    if (other != stream) {
      EXPECT_EQ(streams.seed(other), kInitialSeeds[other]);
    }
  }
}

TEST(StandardNormal, PreviousOfOneGivesZero) {
  for (float next : {0.1f, 0.5f, 1.0f, 4.656612875e-10f}) EXPECT_EQ(standardNormal(1.0f, next), 0.0f) << next;
}

TEST(StandardNormal, SmallestPreviousBoundsTheDeviate) {
  const float smallest = RandomStreams::toUniform(kSmallestState);
  // sqrt(-2 ln 4.6566e-10) = sqrt(42.975) = 6.55554, reached where cos = +-1.
  EXPECT_NEAR(wide(standardNormal(smallest, 1.0f)), 6.55554, 1e-4);
  EXPECT_NEAR(wide(standardNormal(smallest, 0.5f)), -6.55554, 1e-4);
  for (int k = 1; k <= 100; ++k) {
    const float next = static_cast<float>(k) / 100.0f;
    EXPECT_LE(std::fabs(standardNormal(smallest, next)), 6.5556f) << next;
  }
}

TEST(NormalSource, PairsEachDrawWithThePreviousOne) {
  RandomStreams streams;
  streams.seedStreams();
  NormalSource source{3, 0.5f};
  // cos(6.283185 * 0.39908776) * sqrt(-2 ln 0.5) = -0.80565 * 1.17741.
  EXPECT_NEAR(wide(source.draw(streams)), -0.948562, 1e-5);
  EXPECT_NEAR(wide(source.previous), 0.39908776, 1e-8);
}

TEST(PrepareStreams, WithoutCyclesReportsBuiltInSeeds) {
  RandomStreams streams;
  NormalSource rainNormal{RandomStreams::kRainAmountSlot};
  NormalSource residualNormal{RandomStreams::kResidualSlot};
  const std::string text =
      writtenBy([&](OutputFile& out) { prepareAndReport(streams, rainNormal, residualNormal, 0, out); });
  EXPECT_EQ(text,
            "\r\n\r\n\r\n"
            " -----GENERATOR SEEDS AFTER  0 CYCLES\r\n"
            "        748932582  1948832765   857034417   693474878   366304404  1094585182  1767585417"
            "  1980520317   392682216\r\n"
            "                1           2           3           4           5           6           7"
            "           8           9\r\n");
  // The early draws of slots 3 and 2 are the sources' previous values.
  EXPECT_NEAR(wide(rainNormal.previous), 0.39908776, 1e-8);
  EXPECT_NEAR(wide(residualNormal.previous), 0.90749598, 1e-8);
}

TEST(PrepareStreams, OneCycleWarmUp) {
  RandomStreams streams;
  NormalSource rainNormal{RandomStreams::kRainAmountSlot};
  NormalSource residualNormal{RandomStreams::kResidualSlot};
  const std::vector<std::string> lines = linesOf(
      writtenBy([&](OutputFile& out) { prepareAndReport(streams, rainNormal, residualNormal, 1, out); }));
  for (int stream = 1; stream <= 9; ++stream)
    EXPECT_EQ(streams.seed(stream), kOneCycleSeeds[static_cast<size_t>(stream - 1)]) << "stream " << stream;
  EXPECT_EQ(streams.seed(RandomStreams::kMasterStream), 232807808);
  // The warm-up overwrites the streams but not the early previous values.
  EXPECT_NEAR(wide(rainNormal.previous), 0.39908776, 1e-8);
  EXPECT_NEAR(wide(residualNormal.previous), 0.90749598, 1e-8);

  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[3], " -----GENERATOR SEEDS AFTER  1 CYCLES");
  const std::vector<long> seeds = numbersOf(lines[4]);
  const std::vector<long> slots = numbersOf(lines[5]);
  ASSERT_EQ(seeds.size(), 9u);
  ASSERT_EQ(slots.size(), 9u);
  std::vector<long> sorted = slots;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<long>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  for (size_t k = 0; k < 9; ++k) {
    EXPECT_EQ(seeds[k], kOneCycleSeeds[static_cast<size_t>(slots[k] - 1)]) << "slot " << k + 1;
    EXPECT_EQ(streams.streamOfSlot(static_cast<int>(k) + 1), slots[k]);
  }
}

// A second run repeats the first: the streams and the shuffle stream restart.
TEST(PrepareStreams, SameCyclesSameSeedsAndSlots) {
  RandomStreams streams;
  NormalSource rainNormal{RandomStreams::kRainAmountSlot};
  NormalSource residualNormal{RandomStreams::kResidualSlot};
  const auto run = [&] {
    return writtenBy([&](OutputFile& out) { prepareAndReport(streams, rainNormal, residualNormal, 3, out); });
  };
  const std::string first = run();
  for (int slot = 1; slot <= 9; ++slot) streams.nextUniform(slot);  // the first run's simulation
  EXPECT_EQ(run(), first);
}

// Slot n (9 down to 2) trades its stream with slot floor(u n) + 1, u the
// shuffle stream's next draw. From state 0 every draw is 0, so each slot
// trades with slot 1: the table rotates by one. From the run's own shuffle
// seed, after no warm-up and after one cycle, the order is pinned: it is
// the order of every run with cycles.
TEST(ShuffleSlots, EachSlotTradesWithTheDrawnLowerSlot) {
  struct Case {
    const char* what;
    std::int32_t state;
    std::vector<int> streams;  // of slots 1..9
  } const cases[] = {
      {"every draw 0", 0, {2, 3, 4, 5, 6, 7, 8, 9, 1}},
      {"the run's shuffle seed", RandomStreams::kShuffleSeed, kShuffledStreams},
  };
  for (const Case& c : cases) {
    RandomStreams streams;
    streams.seedStreams();
    streams.resetSlots();
    streams.setShuffleState(c.state);
    streams.shuffleSlots();
    std::vector<int> order;
    for (int slot = 1; slot <= 9; ++slot) order.push_back(streams.streamOfSlot(slot));
    EXPECT_EQ(order, c.streams) << c.what;
  }
}

TEST(PrepareStreams, WarmUpShufflesTheSlotsInThePinnedOrder) {
  RandomStreams streams;
  NormalSource rainNormal{RandomStreams::kRainAmountSlot};
  NormalSource residualNormal{RandomStreams::kResidualSlot};
  for (int cycles : {1, 3}) {
    prepareStreams(streams, rainNormal, residualNormal, cycles);
    std::vector<int> order;
    for (int slot = 1; slot <= 9; ++slot) order.push_back(streams.streamOfSlot(slot));
    EXPECT_EQ(order, kShuffledStreams) << "the shuffle stream does not depend on the cycles: " << cycles;
  }
  prepareStreams(streams, rainNormal, residualNormal, 0);
  for (int slot = 1; slot <= 9; ++slot) EXPECT_EQ(streams.streamOfSlot(slot), slot) << "no cycles, no shuffle";
}

TEST(ShuffleSlots, DrawOfOneKeepsIndexInTable) {
  RandomStreams streams;
  streams.seedStreams();
  streams.resetSlots();
  streams.saveSeeds();
  streams.setShuffleState(predecessorOf(kStateOfOne));  // the n = 9 draw is 1.0: j = 9
  streams.shuffleSlots();
  EXPECT_EQ(streams.streamOfSlot(9), 9);
  std::vector<int> slots;
  for (int slot = 1; slot <= 9; ++slot) slots.push_back(streams.streamOfSlot(slot));
  std::sort(slots.begin(), slots.end());
  EXPECT_EQ(slots, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(RestoreSeeds, RestoresStreamsOneToNineOnly) {
  RandomStreams streams;
  NormalSource rainNormal{RandomStreams::kRainAmountSlot};
  NormalSource residualNormal{RandomStreams::kResidualSlot};
  writtenBy([&](OutputFile& out) { prepareAndReport(streams, rainNormal, residualNormal, 1, out); });
  for (int stream = 1; stream <= RandomStreams::kStreamCount; ++stream) streams.nextUniformOfStream(stream);
  const std::int32_t master = streams.seed(RandomStreams::kMasterStream);
  streams.restoreSeeds();
  for (int stream = 1; stream <= 9; ++stream)
    EXPECT_EQ(streams.seed(stream), kOneCycleSeeds[static_cast<size_t>(stream - 1)]) << "stream " << stream;
  EXPECT_EQ(streams.seed(RandomStreams::kMasterStream), master);
  EXPECT_NE(master, 232807808);
}

TEST(ReportSeeds, WideCycleCountBecomesAsterisks) {
  RandomStreams streams;
  streams.seedStreams();
  streams.resetSlots();
  const std::vector<std::string> lines =
      linesOf(writtenBy([&](OutputFile& out) { writeSeedReport(out, streams, 1000); }));
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[3], " -----GENERATOR SEEDS AFTER*** CYCLES");
}

}  // namespace
}  // namespace kova
