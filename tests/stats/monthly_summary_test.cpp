#include "tools/stats/analysis/monthly_summary.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kova::stats {
namespace {

ObservedDay day(Date date, std::optional<float> precipitation, std::optional<float> tmax, std::optional<float> tmin,
                std::optional<float> wind) {
  ObservedDay d;
  d.date = date;
  d.precipitation = precipitation;
  d.tmax = tmax;
  d.tmin = tmin;
  d.windSpeed = wind;
  return d;
}

// Three January days in each of two years; the jump from 2001-01-03 to
// 2002-01-01 is a gap, not a transition.
ObservedSeries twoJanuaries() {
  ObservedSeries s;
  s.source = "hand.csv";
  s.days = {
      day({2001, 1, 1}, 0.0f, 10.0f, 2.0f, 3.0f),  day({2001, 1, 2}, 2.0f, 12.0f, 4.0f, 5.0f),
      day({2001, 1, 3}, 4.0f, 8.0f, 0.0f, 4.0f),   day({2002, 1, 1}, 0.05f, 6.0f, -2.0f, 2.0f),
      day({2002, 1, 2}, 9.0f, 14.0f, 6.0f, 6.0f),  day({2002, 1, 3}, 0.0f, 10.0f, 2.0f, std::nullopt),
  };
  return s;
}

TEST(StatsMonthlySummary, HandWorkedJanuary) {
  MonthlySummary m = summarizeMonthly(twoJanuaries(), {.minimumValues = 3});
  // Maximum 10, 12, 8, 6, 14, 10: mean 10, squared deviations 40, sd sqrt(40 / 5).
  EXPECT_FLOAT_EQ(*m.TMX[1], 10.0f);
  EXPECT_NEAR(*m.SDMX[1], std::sqrt(8.0f), 1e-5f);
  EXPECT_FLOAT_EQ(*m.TMN[1], 2.0f);
  EXPECT_NEAR(*m.SDMN[1], std::sqrt(8.0f), 1e-5f);
  // Wet days (>= 0.1 mm) 2, 4 and 9; 0.05 is dry. sd = sqrt((101 - 225/3) / 2)
  // = sqrt(13); skew = (9*801 - 9*15*101 + 2*3375) / (3*2*1*sd^3) = 324 / (6 sd^3).
  EXPECT_NEAR(*m.SDRF[1], std::sqrt(13.0f), 1e-5f);
  EXPECT_NEAR(*m.SKRF[1], 54.0f / (13.0f * std::sqrt(13.0f)), 1e-5f);
  // 15.05 mm over 6 days, a January of 31 days: 15.05 / 6 * 31.
  EXPECT_NEAR(*m.PRCP[1], 15.05f / 6.0f * 31.0f, 1e-4f);
  EXPECT_NEAR(*m.DAYP[1], 3.0f / 6.0f * 31.0f, 1e-5f);
  // Transitions: dry->wet (2001), wet->wet, dry->wet (2002), wet->dry.
  EXPECT_FLOAT_EQ(*m.PWD[1], 1.0f);
  EXPECT_FLOAT_EQ(*m.PWW[1], 0.5f);
  // The missing wind of 2002-01-03 is skipped, not read as 0: 20 / 5.
  EXPECT_FLOAT_EQ(*m.WSPD[1], 4.0f);
  EXPECT_EQ(m.daysUsed, 6);
  EXPECT_EQ(m.first, (Date{2001, 1, 1}));
  EXPECT_EQ(m.last, (Date{2002, 1, 3}));
}

// The counts each month's means and deviations are reported with: the
// values actually used, a blank left out of its own quantity only.
TEST(StatsMonthlySummary, CountsAreTheObservedValuesEachFigureUsed) {
  using Counts = MonthlySummary::ObservedCounts;
  const struct {
    const char* name;
    void (*change)(ObservedSeries&);
    Counts january;
  } cases[] = {
      // Six days of two Januaries (62 calendar days); wet 2, 4 and 9 mm;
      // four pairs of consecutive days; one wind speed missing.
      {"as written", [](ObservedSeries&) {}, {62, 6, 6, 6, 3, 4, 0, 0, 0, 5, 0}},
      // A blank maximum counts against TMX only.
      {"one maximum blank", [](ObservedSeries& s) { s.days[1].tmax.reset(); }, {62, 5, 6, 6, 3, 4, 0, 0, 0, 5, 0}},
      // A blank amount on 2001-01-02 (a wet day) takes one value, one wet
      // day and both pairs it belongs to.
      {"one amount blank", [](ObservedSeries& s) { s.days[1].precipitation.reset(); },
       {62, 6, 6, 5, 2, 2, 0, 0, 0, 5, 0}},
      // A row taken out is a day of neither, and breaks its pairs; the
      // month's calendar days stay.
      {"one row out", [](ObservedSeries& s) { s.days.erase(s.days.begin() + 4); }, {62, 5, 5, 5, 2, 2, 0, 0, 0, 4, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ObservedSeries s = twoJanuaries();
    c.change(s);
    const MonthlySummary m = summarizeMonthly(s, {.minimumValues = 3});
    const Counts& n = m.counts[1];
    const Counts& e = c.january;
    EXPECT_EQ(n.calendarDays, e.calendarDays);
    EXPECT_EQ(n.tmax, e.tmax);
    EXPECT_EQ(n.tmin, e.tmin);
    EXPECT_EQ(n.precipitation, e.precipitation);
    EXPECT_EQ(n.wetDays, e.wetDays);
    EXPECT_EQ(n.transitions, e.transitions);
    EXPECT_EQ(n.radiation, e.radiation);
    EXPECT_EQ(n.wind, e.wind);
    EXPECT_EQ(m.counts[2].calendarDays, 0);
    EXPECT_EQ(m.counts[2].tmax, 0);
  }
}

TEST(StatsMonthlySummary, MonthsWithoutEnoughValuesStayBlankAndAreNamed) {
  MonthlySummary m = summarizeMonthly(twoJanuaries(), {.minimumValues = 10});
  EXPECT_FALSE(m.TMX[1]);
  EXPECT_FALSE(m.SDMX[1]);
  EXPECT_FALSE(m.PRCP[1]);
  EXPECT_FALSE(m.PWD[1]);
  EXPECT_FALSE(m.WSPD[1]);
  // Three wet days are enough for the rainfall shape whatever the minimum.
  EXPECT_TRUE(m.SKRF[1]);
  EXPECT_FALSE(m.TMX[2]);
  auto warned = [&](const std::string& a, const std::string& b) {
    for (const std::string& w : m.warnings)
      if (w.find(a) != std::string::npos && w.find(b) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(warned("JAN", "TMX"));
  EXPECT_TRUE(warned("JAN", "PW/D"));
  EXPECT_TRUE(warned("FEB", "no day"));
  EXPECT_TRUE(warned("DEC", "no day"));
}

TEST(StatsMonthlySummary, MonthlyTotalsCountLeapDaysAndScaleOverMissingDays) {
  ObservedSeries s;
  // February 2012 (29 days) and 2013 (28 days), 1 mm every day.
  for (Date d{2012, 2, 1}; d < Date{2012, 3, 1}; d = nextDate(d)) s.days.push_back(day(d, 1.0f, 5.0f, 1.0f, 2.0f));
  for (Date d{2013, 2, 1}; d < Date{2013, 3, 1}; d = nextDate(d)) s.days.push_back(day(d, 1.0f, 5.0f, 1.0f, 2.0f));
  MonthlySummary complete = summarizeMonthly(s);
  EXPECT_FLOAT_EQ(*complete.PRCP[2], 28.5f);  // (29 + 28) / 2
  EXPECT_FLOAT_EQ(*complete.DAYP[2], 28.5f);
  EXPECT_FLOAT_EQ(*complete.PWW[2], 1.0f);
  EXPECT_FALSE(complete.PWD[2]);  // never dry, so no day after a dry day

  // Ten missing amounts change nothing: the other days stand for them.
  for (int i = 3; i < 13; ++i) s.days[static_cast<size_t>(i)].precipitation.reset();
  MonthlySummary gappy = summarizeMonthly(s);
  EXPECT_FLOAT_EQ(*gappy.PRCP[2], 28.5f);
}

TEST(StatsMonthlySummary, WetDayThresholdIsOneTenthMillimetre) {
  ObservedSeries s;
  const float amounts[] = {0.1f, 0.09f, 0.1f, 0.0f, 0.5f, 0.099f};
  Date d{2010, 6, 1};
  for (float a : amounts) {
    s.days.push_back(day(d, a, 20.0f, 10.0f, 3.0f));
    d = nextDate(d);
  }
  MonthlySummary m = summarizeMonthly(s, {.minimumValues = 1});
  EXPECT_FLOAT_EQ(*m.DAYP[6], 3.0f / 6.0f * 30.0f);
  // wet dry wet dry wet dry: every dry day is followed by a wet one.
  EXPECT_FLOAT_EQ(*m.PWD[6], 1.0f);
  EXPECT_FLOAT_EQ(*m.PWW[6], 0.0f);
}

TEST(StatsMonthlySummary, TransitionsBelongToTheMonthOfTheSecondDay) {
  ObservedSeries s;
  s.days = {day({2010, 1, 31}, 5.0f, 1.0f, 0.0f, 1.0f), day({2010, 2, 1}, 0.0f, 1.0f, 0.0f, 1.0f)};
  MonthlySummary m = summarizeMonthly(s, {.minimumValues = 1});
  EXPECT_FALSE(m.PWW[1]);  // January has no transition into it
  EXPECT_FLOAT_EQ(*m.PWW[2], 0.0f);
}

TEST(StatsMonthlySummary, WindDirectionClassesStartAtNorth) {
  struct Case {
    float degrees;
    int directionClass;
  };
  const Case cases[] = {{0.0f, 1}, {350.0f, 1}, {11.0f, 1}, {11.25f, 2}, {90.0f, 5}, {180.0f, 9}, {348.0f, 16}};
  for (const Case& c : cases) {
    ObservedSeries s;
    ObservedDay d = day({2010, 3, 1}, 0.0f, 10.0f, 0.0f, 2.0f);
    d.windDirection = c.degrees;
    s.days = {d};
    s.hasWindDirection = true;
    MonthlySummary m = summarizeMonthly(s, {.minimumValues = 1});
    for (int k = 1; k <= kDirectionClasses; ++k)
      EXPECT_FLOAT_EQ(*m.direction[static_cast<size_t>(k - 1)][3], k == c.directionClass ? 100.0f : 0.0f)
          << c.degrees << " degrees, class " << k;
  }
}

}  // namespace
}  // namespace kova::stats
