#include "textio/store_past_caches.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kova {
namespace {

// Records of one word, of the daily record's nine, and of an odd larger
// count with an array inside: each copied whole, whatever its size.
struct OneWord {
  std::int32_t value;
};
struct NineWords {
  std::int32_t year, month, day;
  float a, b, c, d, e, f;
};
struct ManyWords {
  float values[13];
  std::int32_t count;
  std::int32_t more[3];
};

// Fills every word of the record with a distinct pattern, floats that a
// float copy could change (not-a-number payloads, -0) among them.
template <typename Record>
Record patterned(std::uint32_t seed) {
  std::array<std::uint32_t, sizeof(Record) / 4> words{};
  for (size_t k = 0; k < words.size(); ++k) words[k] = seed * 2654435761u + static_cast<std::uint32_t>(k) * 40503u;
  words[0] = 0x7fc00001u;  // a quiet not-a-number with a payload
  if (words.size() > 1) words[1] = 0x80000000u;  // -0
  Record r;
  std::memcpy(&r, words.data(), sizeof r);
  return r;
}

template <typename Record>
class StorePastCaches : public ::testing::Test {};

using Records = ::testing::Types<OneWord, NineWords, ManyWords>;
TYPED_TEST_SUITE(StorePastCaches, Records);

// Every byte of the record arrives, and nothing beside it is touched.
TYPED_TEST(StorePastCaches, CopiesTheWholeRecordAndNothingElse) {
  constexpr size_t kCount = 64;
  std::vector<TypeParam> to(kCount + 2);
  std::memset(to.data(), 0x5a, to.size() * sizeof(TypeParam));
  std::vector<TypeParam> from;
  for (size_t i = 0; i < kCount; ++i) from.push_back(patterned<TypeParam>(static_cast<std::uint32_t>(i) + 1));
  for (size_t i = 0; i < kCount; ++i) storePastCaches(to[i + 1], from[i]);
  fenceStoresPastCaches();
  std::vector<unsigned char> guard(sizeof(TypeParam), 0x5a);
  EXPECT_EQ(std::memcmp(&to.front(), guard.data(), sizeof(TypeParam)), 0);
  EXPECT_EQ(std::memcmp(&to.back(), guard.data(), sizeof(TypeParam)), 0);
  for (size_t i = 0; i < kCount; ++i)
    ASSERT_EQ(std::memcmp(&to[i + 1], &from[i], sizeof(TypeParam)), 0) << "record " << i;
}

}  // namespace
}  // namespace kova
