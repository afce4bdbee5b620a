#include "tools/stats/spells.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kova::stats {
namespace {

// A series written as one character per day from `first`: W wet (1 mm),
// w just wet (0.1 mm), d just dry (0.09 mm), D dry (0 mm), '.' a day
// without a precipitation value, '_' a date absent from the series.
ObservedSeries series(Date first, const std::string& days) {
  ObservedSeries s;
  s.source = "hand";
  Date date = first;
  for (char c : days) {
    if (c != '_') {
      ObservedDay d;
      d.date = date;
      if (c == 'W') d.precipitation = 1.0f;
      if (c == 'w') d.precipitation = 0.1f;
      if (c == 'd') d.precipitation = 0.09f;
      if (c == 'D') d.precipitation = 0.0f;
      s.days.push_back(d);
    }
    date = nextDate(date);
  }
  return s;
}

struct SpellCase {
  const char* what;
  Date first;
  std::string days;
  std::vector<Spell> expected;
  int leftOut;
};

class FindSpells : public ::testing::TestWithParam<SpellCase> {};

TEST_P(FindSpells, CompleteSpellsOnly) {
  const SpellCase& c = GetParam();
  SpellSet set = findSpells(series(c.first, c.days));
  ASSERT_EQ(set.spells.size(), c.expected.size()) << c.what;
  for (size_t i = 0; i < c.expected.size(); ++i) {
    EXPECT_EQ(set.spells[i].start, c.expected[i].start) << c.what << " spell " << i;
    EXPECT_EQ(set.spells[i].length, c.expected[i].length) << c.what << " spell " << i;
    EXPECT_EQ(set.spells[i].wet, c.expected[i].wet) << c.what << " spell " << i;
  }
  EXPECT_EQ(set.leftOut, c.leftOut) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    HandMadeSeries, FindSpells,
    ::testing::Values(
        // The first and last spells may reach beyond the series: left out.
        SpellCase{"ends", {2001, 1, 1}, "DWWDDDW", {{{2001, 1, 2}, 2, true}, {{2001, 1, 4}, 3, false}}, 2},
        SpellCase{"one spell only", {2001, 1, 1}, "WWWW", {}, 1},
        SpellCase{"empty", {2001, 1, 1}, "", {}, 0},
        // A spell runs on across the year end.
        SpellCase{"year end", {2001, 12, 30}, "DWWWD", {{{2001, 12, 31}, 3, true}}, 2},
        // And across the end of February in a leap year.
        SpellCase{"leap day", {2004, 2, 27}, "WDDDW", {{{2004, 2, 28}, 3, false}}, 2},
        // A day without a value ends the spell before it and starts the next
        // one unknown: both are left out.
        SpellCase{"missing value",
                  {2001, 1, 1},
                  "DWDW.WDWD",
                  {{{2001, 1, 2}, 1, true}, {{2001, 1, 3}, 1, false}, {{2001, 1, 7}, 1, false}, {{2001, 1, 8}, 1, true}},
                  4},
        // An absent date breaks spells the same way.
        SpellCase{"absent date", {2001, 1, 1}, "DWD_DWD", {{{2001, 1, 2}, 1, true}, {{2001, 1, 6}, 1, true}}, 4},
        // Wet from 0.1 mm on, the generator's threshold.
        SpellCase{"threshold", {2001, 1, 1}, "DwdDw", {{{2001, 1, 2}, 1, true}, {{2001, 1, 3}, 2, false}}, 2},
        SpellCase{"missing days together", {2001, 1, 1}, "WD..DW", {}, 4},
        // Without 29 February in a leap year (a run with leap years ignored),
        // 1 March follows 28 February.
        SpellCase{"no leap days", {2004, 2, 26}, "DWW_WD", {{{2004, 2, 27}, 3, true}}, 2}),
    [](const ::testing::TestParamInfo<SpellCase>& info) {
      std::string name = info.param.what;
      for (char& c : name)
        if (c == ' ') c = '_';
      return name;
    });

TEST(FindSpellsCalendar, AbsentLeapDayIsAGapWhenAnotherIsPresent) {
  // 2004-02-26 to 2008-03-02, dry but for wet days from 27 February to
  // 1 March 2004 (29 February present) and in 2008 (29 February absent).
  ObservedSeries s;
  for (Date d{2004, 2, 26}; d <= Date{2008, 3, 2}; d = nextDate(d)) {
    if (d == Date{2008, 2, 29}) continue;
    ObservedDay day;
    day.date = d;
    const bool wet = (d >= Date{2004, 2, 27} && d <= Date{2004, 3, 1}) || (d >= Date{2008, 2, 27} && d <= Date{2008, 3, 1});
    day.precipitation = wet ? 5.0f : 0.0f;
    s.days.push_back(day);
  }
  EXPECT_EQ(calendarOf(s), SeriesCalendar::kGregorian);
  SpellSet set = findSpells(s);
  ASSERT_EQ(set.spells.size(), 2u);
  EXPECT_EQ(set.spells[0].start, (Date{2004, 2, 27}));
  EXPECT_EQ(set.spells[0].length, 4);
  // 2004-03-02 to 2008-02-26: 1461 days to 2008-03-02, less five, plus one.
  EXPECT_EQ(set.spells[1].length, 1457);
  // The first and last days, and the two wet pieces around the gap.
  EXPECT_EQ(set.leftOut, 4);
}

TEST(FindSpellsCalendar, CalendarOfTheSeries) {
  EXPECT_EQ(calendarOf(series({2004, 2, 27}, "WW_W")), SeriesCalendar::kNoLeapDays);
  EXPECT_EQ(calendarOf(series({2004, 2, 27}, "WWWW")), SeriesCalendar::kGregorian);
  EXPECT_EQ(calendarOf(series({2003, 2, 27}, "WWW")), SeriesCalendar::kGregorian);  // no leap year in it
  EXPECT_EQ(calendarOf(series({2004, 2, 27}, "W__W")), SeriesCalendar::kGregorian);  // 1 March absent as well
  EXPECT_TRUE(isNextDay({2004, 2, 28}, {2004, 3, 1}, SeriesCalendar::kNoLeapDays));
  EXPECT_FALSE(isNextDay({2004, 2, 28}, {2004, 3, 1}, SeriesCalendar::kGregorian));
  EXPECT_TRUE(isNextDay({2003, 2, 28}, {2003, 3, 1}, SeriesCalendar::kGregorian));
  EXPECT_EQ(daysInYearOf(2004, SeriesCalendar::kNoLeapDays), 365);
  EXPECT_EQ(daysInYearOf(2004, SeriesCalendar::kGregorian), 366);
  EXPECT_EQ(daysInMonthOf(2004, 2, SeriesCalendar::kNoLeapDays), 28);
}

TEST(Seasons, MonthsToSeasons) {
  const int expected[] = {0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 0};  // January to December
  for (int m = 1; m <= 12; ++m) EXPECT_EQ(seasonOfMonth(m), expected[m - 1]) << m;
  EXPECT_STREQ(periodName(0), "DJF");
  EXPECT_STREQ(periodName(3), "SON");
  EXPECT_STREQ(periodName(kWholeYear), "YR");
}

TEST(Seasons, SpellBelongsToTheSeasonWhereItStarts) {
  // Wet from 27 February into March; dry from 29 November into December;
  // wet from 30 December into the new year.
  SpellSet set = findSpells(series({2001, 2, 26}, "DWWWWD"));
  EXPECT_EQ(spellLengths(set, true, 0), std::vector<int>{4});
  EXPECT_TRUE(spellLengths(set, true, 1).empty());

  SpellSet autumn = findSpells(series({2001, 11, 28}, "WDDDDWWWD"));
  EXPECT_EQ(spellLengths(autumn, false, 3), std::vector<int>{4});
  EXPECT_TRUE(spellLengths(autumn, false, 0).empty());
  EXPECT_EQ(spellLengths(autumn, true, 0), std::vector<int>{3});  // starts 3 December
  EXPECT_EQ(spellLengths(autumn, true, kWholeYear), std::vector<int>{3});
  EXPECT_EQ(spellLengths(autumn, false, kWholeYear), std::vector<int>{4});
}

TEST(SpellStatisticsTest, MeanDeviationLongestAndFrequency) {
  // Lengths 1, 2, 3, 6: mean 3, squared deviations 4 + 1 + 0 + 9 = 14.
  SpellStatistics s = describeSpells({1, 2, 3, 6});
  EXPECT_EQ(s.count, 4);
  EXPECT_DOUBLE_EQ(s.mean, 3.0);
  ASSERT_TRUE(s.standardDeviation);
  EXPECT_NEAR(*s.standardDeviation, std::sqrt(14.0 / 3.0), 1e-12);
  EXPECT_EQ(s.longest, 6);

  SpellStatistics one = describeSpells({5});
  EXPECT_EQ(one.count, 1);
  EXPECT_DOUBLE_EQ(one.mean, 5.0);
  EXPECT_FALSE(one.standardDeviation);
  EXPECT_EQ(describeSpells({}).count, 0);

  EXPECT_EQ(spellFrequency({2, 1, 2, 7, 2}), (std::map<int, long>{{1, 1}, {2, 3}, {7, 1}}));
}

}  // namespace
}  // namespace kova::stats
