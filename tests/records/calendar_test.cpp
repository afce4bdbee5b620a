#include "records/calendar.h"

#include <gtest/gtest.h>

namespace kova {
namespace {

TEST(LeapFreeOf, CenturyRuleAndIgnoreOption) {
  struct Case {
    int year, ignore, leapFree;
  } cases[] = {
      {1900, 0, 1}, {1900, 1, 1}, {2000, 0, 0}, {2000, 1, 1}, {2004, 0, 0},
      {2004, 1, 1}, {2100, 0, 1}, {2001, 0, 1}, {2004, -1, 0},  // only a positive option ignores
  };
  for (const Case& c : cases) EXPECT_EQ(leapFreeOf(c.year, c.ignore), c.leapFree) << c.year << " " << c.ignore;
}

TEST(DayOfYearOf, MarchAndYearEnd) {
  struct Case {
    int month, day, leapFree, dayOfYear;
  } cases[] = {
      {1, 1, 0, 1},   {1, 1, 1, 1},   {2, 29, 0, 60},   {3, 1, 0, 61},
      {3, 1, 1, 60},  {3, 17, 1, 76}, {3, 17, 0, 77},   {12, 31, 1, 365},
      {12, 31, 0, 366}, {12, 16, 1, 350},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dayOfYearOf(c.month, c.day, c.leapFree), c.dayOfYear) << c.month << "/" << c.day;
    EXPECT_EQ(dayOfMonthOf(c.dayOfYear, c.month, c.leapFree), c.day) << c.month << "/" << c.day;
  }
}

// Every date of both year lengths maps to consecutive days 1..L and back.
TEST(DayOfYearOf, EveryDateRoundTrips) {
  for (int leapFree = 0; leapFree <= 1; ++leapFree) {
    int expected = 0;
    for (int month = 1; month <= 12; ++month) {
      const int length = month == 2 ? 29 - leapFree : kMonthLength(month);
      for (int day = 1; day <= length; ++day) {
        ++expected;
        const int d = dayOfYearOf(month, day, leapFree);
        ASSERT_EQ(d, expected) << month << "/" << day << " leapFree " << leapFree;
        EXPECT_EQ(dayOfMonthOf(d, month, leapFree), day);
        EXPECT_EQ(monthOfDay(d, 1, leapFree), month) << "day " << d;
      }
    }
    EXPECT_EQ(expected, 366 - leapFree);
  }
}

TEST(MonthOfDay, Cases) {
  struct Case {
    int day, startMonth, leapFree, month;
  } cases[] = {
      {59, 1, 1, 2},    // 28 February
      {60, 1, 1, 3},    // 1 March of a 365-day year
      {60, 1, 0, 2},    // 29 February
      {366, 1, 1, 1},   // beyond a 365-day year
      {367, 1, 0, 1},   // beyond a 366-day year
      {366, 1, 0, 12},
      {31, 12, 0, 1},   // day 31 is January whatever the start month
      {31, 7, 1, 1},
      {40, 5, 0, 5},    // never searches back before the start month
      {100, 13, 0, 1},  // start month past December
      {335, 11, 1, 12}, {335, 11, 0, 11},
  };
  for (const Case& c : cases)
    EXPECT_EQ(monthOfDay(c.day, c.startMonth, c.leapFree), c.month)
        << "day " << c.day << " start " << c.startMonth << " leapFree " << c.leapFree;
}

TEST(InterpolateMonthly, DecemberRunsTowardsJanuary) {
  MonthlyValues x;
  x[12] = 0.0f;
  x[1] = 31.0f;  // December's slope is one per day
  x[11] = 1000.0f;
  EXPECT_FLOAT_EQ(interpolateMonthly(x, 12, 350, 0), 15.0f);
  EXPECT_FLOAT_EQ(interpolateMonthly(x, 12, 366, 0), 31.0f);  // the last day reaches January
  EXPECT_FLOAT_EQ(interpolateMonthly(x, 12, 349, 1), 14.0f);  // 15 December of a 365-day year
  EXPECT_FLOAT_EQ(interpolateMonthly(x, 12, 335, 1), 0.0f);   // 1 December of a 365-day year
}

TEST(InterpolateMonthly, FebruaryLengthFollowsTheYear) {
  MonthlyValues x;
  x[2] = 0.0f;
  x[3] = 812.0f;  // 28 * 29
  EXPECT_FLOAT_EQ(interpolateMonthly(x, 2, 45, 0), 392.0f);  // 14/29
  EXPECT_FLOAT_EQ(interpolateMonthly(x, 2, 45, 1), 406.0f);  // 14/28
  EXPECT_FLOAT_EQ(interpolateMonthly(x, 2, 60, 0), 812.0f);  // 29 February
  EXPECT_FLOAT_EQ(interpolateMonthly(x, 2, 59, 1), 812.0f);  // 28 February of a 365-day year
}

TEST(InterpolateMonthly, FirstDayOfMonthAfterFebruary) {
  MonthlyValues x;
  x[1] = 31.0f;
  x[2] = 62.0f;
  x[3] = 0.0f;
  x[4] = 31.0f;
  EXPECT_FLOAT_EQ(interpolateMonthly(x, 3, 60, 1), 0.0f);   // 1 March, 365-day year: frac 0
  EXPECT_FLOAT_EQ(interpolateMonthly(x, 3, 61, 0), 1.0f);   // 1 March, 366-day year: frac 1/31
  EXPECT_FLOAT_EQ(interpolateMonthly(x, 1, 1, 1), 32.0f);   // 1 January: frac 1/31 in any year
}

TEST(HeatUnits, SumsThePartAboveBase) {
  MonthlyValues x;
  x[1] = 0.0f;
  x[2] = 31.0f;  // January's value is its day of year
  x[3] = 31.0f;  // February flat at 31
  EXPECT_FLOAT_EQ(heatUnits(1, 31, 10.0f, x, 1), 231.0f);  // 1 + 2 + ... + 21
  // Days 30 and 31 give 20 and 21; days 32 and 33 lie in February at 31.
  EXPECT_FLOAT_EQ(heatUnits(30, 33, 10.0f, x, 1), 83.0f);
  EXPECT_FLOAT_EQ(heatUnits(5, 4, 0.0f, x, 1), 0.0f);
  EXPECT_FLOAT_EQ(heatUnits(1, 10, 50.0f, x, 1), 0.0f);  // below base counts nothing
}

TEST(SplitLastDigit, Cases) {
  struct Case {
    int value, rest, digit;
  } cases[] = {{1234, 123, 4}, {7, 0, 7}, {10, 1, 0}, {0, 0, 0}, {35, 3, 5}};
  for (const Case& c : cases) {
    DigitSplit s = splitLastDigit(c.value);
    EXPECT_EQ(s.rest, c.rest) << c.value;
    EXPECT_EQ(s.digit, c.digit) << c.value;
  }
}

}  // namespace
}  // namespace kova
