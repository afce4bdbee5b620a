#include "tools/stats/analysis/spells.h"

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
  std::vector<Spell> expected;  // in order; censored ones marked
  int unseenStarts;
};

class FindSpells : public ::testing::TestWithParam<SpellCase> {};

TEST_P(FindSpells, SpellsWhoseFirstDayIsSeen) {
  const SpellCase& c = GetParam();
  SpellSet set = findSpells(series(c.first, c.days));
  ASSERT_EQ(set.spells.size(), c.expected.size()) << c.what;
  int censored = 0;
  for (size_t i = 0; i < c.expected.size(); ++i) {
    EXPECT_EQ(set.spells[i].start, c.expected[i].start) << c.what << " spell " << i;
    EXPECT_EQ(set.spells[i].length, c.expected[i].length) << c.what << " spell " << i;
    EXPECT_EQ(set.spells[i].wet, c.expected[i].wet) << c.what << " spell " << i;
    EXPECT_EQ(set.spells[i].censored, c.expected[i].censored) << c.what << " spell " << i;
    censored += c.expected[i].censored ? 1 : 0;
  }
  EXPECT_EQ(set.censored, censored) << c.what;
  EXPECT_EQ(set.unseenStarts, c.unseenStarts) << c.what;
}

constexpr bool kCut = true;

INSTANTIATE_TEST_SUITE_P(
    HandMadeSeries, FindSpells,
    ::testing::Values(
        // The first spell may have begun before the series: left out. The
        // last may go on after it: censored.
        SpellCase{"ends",
                  {2001, 1, 1},
                  "DWWDDDW",
                  {{{2001, 1, 2}, 2, true}, {{2001, 1, 4}, 3, false}, {{2001, 1, 7}, 1, true, kCut}},
                  1},
        SpellCase{"one spell only", {2001, 1, 1}, "WWWW", {}, 1},
        SpellCase{"empty", {2001, 1, 1}, "", {}, 0},
        // A spell runs on across the year end.
        SpellCase{"year end",
                  {2001, 12, 30},
                  "DWWWD",
                  {{{2001, 12, 31}, 3, true}, {{2002, 1, 3}, 1, false, kCut}},
                  1},
        // And across the end of February in a leap year.
        SpellCase{"leap day",
                  {2004, 2, 27},
                  "WDDDW",
                  {{{2004, 2, 28}, 3, false}, {{2004, 3, 2}, 1, true, kCut}},
                  1},
        // A day without a value cuts the spell before it (censored: it
        // lasted at least the day seen) and hides the first day of the next.
        SpellCase{"missing value",
                  {2001, 1, 1},
                  "DWDW.WDWD",
                  {{{2001, 1, 2}, 1, true},
                   {{2001, 1, 3}, 1, false},
                   {{2001, 1, 4}, 1, true, kCut},
                   {{2001, 1, 7}, 1, false},
                   {{2001, 1, 8}, 1, true},
                   {{2001, 1, 9}, 1, false, kCut}},
                  2},
        // An absent date cuts spells the same way.
        SpellCase{"absent date",
                  {2001, 1, 1},
                  "DWD_DWD",
                  {{{2001, 1, 2}, 1, true},
                   {{2001, 1, 3}, 1, false, kCut},
                   {{2001, 1, 6}, 1, true},
                   {{2001, 1, 7}, 1, false, kCut}},
                  2},
        // Wet from 0.1 mm on, the generator's threshold.
        SpellCase{"threshold",
                  {2001, 1, 1},
                  "DwdDw",
                  {{{2001, 1, 2}, 1, true}, {{2001, 1, 3}, 2, false}, {{2001, 1, 5}, 1, true, kCut}},
                  1},
        SpellCase{"missing days together",
                  {2001, 1, 1},
                  "WD..DW",
                  {{{2001, 1, 2}, 1, false, kCut}, {{2001, 1, 6}, 1, true, kCut}},
                  2},
        // Without 29 February in a leap year (a run with leap years ignored),
        // 1 March follows 28 February.
        SpellCase{"no leap days",
                  {2004, 2, 26},
                  "DWW_WD",
                  {{{2004, 2, 27}, 3, true}, {{2004, 3, 2}, 1, false, kCut}},
                  1}),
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
  ASSERT_EQ(set.spells.size(), 4u);
  EXPECT_EQ(set.spells[0].start, (Date{2004, 2, 27}));
  EXPECT_EQ(set.spells[0].length, 4);
  // 2004-03-02 to 2008-02-26: 1461 days to 2008-03-02, less five, plus one.
  EXPECT_EQ(set.spells[1].length, 1457);
  EXPECT_FALSE(set.spells[1].censored);
  // The wet piece before the gap (27 and 28 February) and the last day.
  EXPECT_EQ(set.spells[2].length, 2);
  EXPECT_TRUE(set.spells[2].censored);
  EXPECT_TRUE(set.spells[3].censored);
  // The first day, and the wet piece after the gap.
  EXPECT_EQ(set.unseenStarts, 2);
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


// Wet spells of 1, 2, 2 and 3 days, and two cut after 2 and 4 days seen.
SpellSet handSet() {
  SpellSet set;
  for (int length : {1, 2, 2, 3}) set.spells.push_back({{2001, 1, 1}, length, true, false});
  for (int length : {2, 4}) set.spells.push_back({{2001, 1, 1}, length, true, true});
  set.censored = 2;
  return set;
}

TEST(KaplanMeier, CensoredSpellsAreAtRiskBelowTheirSeenLength) {
  const SpellDistribution d = spellDistribution(handSet(), true, kWholeYear);
  EXPECT_EQ(d.spells, 6);
  EXPECT_EQ(d.censored, 2);
  // Length 1: 1 of 6 ends. Length 2: the spell seen 2 days may end there or
  // later, so 2 of 4 end. Length 3: 1 of 2. The spell seen 4 days is left:
  // its probability is put at 4, the least it lasted.
  ASSERT_EQ(d.longest(), 4);
  EXPECT_DOUBLE_EQ(d.probability[1], 1.0 / 6.0);
  EXPECT_DOUBLE_EQ(d.probability[2], 5.0 / 12.0);
  EXPECT_DOUBLE_EQ(d.probability[3], 5.0 / 24.0);
  EXPECT_DOUBLE_EQ(d.probability[4], 5.0 / 24.0);
  EXPECT_DOUBLE_EQ(d.atLeast(3), 10.0 / 24.0);
  const SpellStatistics st = summarizeSpells(d);
  EXPECT_DOUBLE_EQ(st.mean, 59.0 / 24.0);
  EXPECT_EQ(st.censored, 2);
  EXPECT_EQ(st.longest, 4);
  // Only the complete spells count as lengths; dry and other seasons are empty.
  EXPECT_EQ(spellLengths(handSet(), true, kWholeYear), (std::vector<int>{1, 2, 2, 3}));
  EXPECT_EQ(spellDistribution(handSet(), false, kWholeYear).spells, 0);
  EXPECT_EQ(summarizeSpells(spellDistribution(handSet(), true, 2)).count, 0);
}

TEST(KaplanMeier, WithoutCensoringTheSampleItself) {
  SpellSet set;
  for (int length : {1, 2, 3, 6}) set.spells.push_back({{2001, 1, 1}, length, true, false});
  SpellSet other;
  for (int length : {1, 1, 4}) other.spells.push_back({{2001, 1, 1}, length, true, false});
  const SpellDistribution a = spellDistribution(set, true, kWholeYear), b = spellDistribution(other, true, kWholeYear);
  const SpellStatistics km = summarizeSpells(a), plain = describeSpells({1, 2, 3, 6});
  EXPECT_DOUBLE_EQ(km.mean, plain.mean);
  EXPECT_NEAR(*km.standardDeviation, *plain.standardDeviation, 1e-12);
  EXPECT_EQ(km.longest, plain.longest);
  const std::optional<TestResult> ks = kolmogorovSmirnovTest(a, b);
  const std::optional<TestResult> direct = kolmogorovSmirnovTest(std::vector<double>{1, 2, 3, 6}, {1, 1, 4});
  ASSERT_TRUE(ks && direct);
  EXPECT_DOUBLE_EQ(ks->statistic, direct->statistic);
  EXPECT_DOUBLE_EQ(ks->pValue, direct->pValue);
  // Only censored spells: nothing to test.
  EXPECT_FALSE(kolmogorovSmirnovTest(a, spellDistribution(SpellSet{{{{2001, 1, 1}, 3, true, true}}, 1, 0}, true,
                                                          kWholeYear)));
}

}  // namespace
}  // namespace kova::stats
