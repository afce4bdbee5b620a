#include "records/one_based.h"

#include <gtest/gtest.h>

#include "records/calendar.h"
#include "records/wet_state.h"

namespace kova {
namespace {

TEST(OneBased, NumberOneIsTheFirstValueAndNTheLast) {
  OneBased<int, 4> v{{10, 20, 30, 40}};
  EXPECT_EQ(v[1], 10);
  EXPECT_EQ(v[4], 40);
  v[2] = 7;
  EXPECT_EQ(v.values[1], 7);
  const OneBased<int, 4>& constant = v;
  EXPECT_EQ(constant[3], 30);
}

TEST(OneBased, EnumNumbersReachTheirValues) {
  OneBased<char, 2, WetState> v{{'d', 'w'}};
  EXPECT_EQ(v[WetState::kDry], 'd');
  EXPECT_EQ(v[WetState::kWet], 'w');
}

TEST(OneBased, CalendarTablesAreReachedByMonthNumber) {
  static_assert(kMonthStart(1) == 0 && kMonthStart(13) == 366);
  static_assert(kMonthLength(2) == 29 && kMonthLength(12) == 31);
  for (int m = 1; m <= 12; ++m) EXPECT_EQ(kMonthStart(m + 1) - kMonthStart(m), kMonthLength(m)) << m;
}

// The sanitize build checks every number; the others skip the check for speed.
TEST(OneBasedDeathTest, NumberOutOfRangeStopsTheCheckedBuild) {
#if defined(_GLIBCXX_ASSERTIONS)
  OneBased<int, 12> v{};
  volatile int zero = 0;
  volatile int thirteen = 13;
  EXPECT_DEATH(v[zero] = 1, "");
  EXPECT_DEATH(v[thirteen] = 1, "");
#else
  GTEST_SKIP() << "positions are checked in the sanitize build";
#endif
}

}  // namespace
}  // namespace kova
