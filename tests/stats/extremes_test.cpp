#include "tools/stats/analysis/extremes.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tools/stats/analysis/period_totals.h"
#include "tools/stats/analysis/validation.h"

namespace kova::stats {
namespace {

TEST(Gumbel, MomentFitAndReturnLevelsByHand) {
  // Maxima 10, 20, 30, 40, 50: mean 30, variance 250.
  // scale = sqrt(6 * 250) / pi = 12.328089; location = 30 - 0.577216 * scale = 22.884034.
  std::optional<GumbelFit> fit = fitGumbelByMoments({30, 10, 50, 20, 40});
  ASSERT_TRUE(fit);
  EXPECT_NEAR(fit->scale, 12.328089, 1e-6);
  EXPECT_NEAR(fit->location, 22.884034, 1e-6);
  // x_T = location + scale * -ln(-ln(1 - 1/T)); reduced variates 0.366513,
  // 1.499940, 2.250367 and 2.970195.
  struct Level {
    double years, amount;
  } levels[] = {{2, 27.402438}, {5, 41.375427}, {10, 50.626762}, {20, 59.500865}};
  for (const Level& l : levels) EXPECT_NEAR(gumbelReturnLevel(*fit, l.years), l.amount, 1e-5) << l.years;
  EXPECT_NEAR(gumbelReducedVariate(2.0), -std::log(std::log(2.0)), 1e-12);
}

TEST(Gumbel, NoFitWithoutSpread) {
  EXPECT_FALSE(fitGumbelByMoments({}));
  EXPECT_FALSE(fitGumbelByMoments({42}));
  EXPECT_FALSE(fitGumbelByMoments({7, 7, 7}));
}

TEST(Gumbel, GringortenPlottingPositions) {
  // n = 4: T = 4.12 / (i - 0.44).
  std::vector<double> t = gringortenReturnPeriods(4);
  ASSERT_EQ(t.size(), 4u);
  EXPECT_NEAR(t[0], 4.12 / 0.56, 1e-12);
  EXPECT_NEAR(t[1], 4.12 / 1.56, 1e-12);
  EXPECT_NEAR(t[3], 4.12 / 3.56, 1e-12);
}

// From 2000-12-15 to 2002-12-31: 2 mm on the first of every month, 0
// otherwise; 25 mm on 2001-07-04 and 80 mm on 2000-12-20. In 2002 the
// amount of 10 March is missing and 15 June is absent.
ObservedSeries hydrologicalYears() {
  ObservedSeries s;
  s.source = "hand";
  for (Date d{2000, 12, 15}; d.year <= 2002; d = nextDate(d)) {
    if (d == Date{2002, 6, 15}) continue;
    ObservedDay day;
    day.date = d;
    day.precipitation = d.day == 1 ? 2.0f : 0.0f;
    if (d == Date{2001, 7, 4}) day.precipitation = 25.0f;
    if (d == Date{2000, 12, 20}) day.precipitation = 80.0f;
    if (d == Date{2002, 3, 10}) day.precipitation.reset();
    day.tmax = 10.0f;
    day.tmin = 2.0f;
    s.days.push_back(day);
  }
  return s;
}

TEST(PeriodTotalsTest, CompleteMonthsAndYearsOnly) {
  PeriodTotals t = periodTotals(hydrologicalYears());
  EXPECT_EQ(t.monthlyPrecipitation[0], (std::vector<double>{2, 2}));   // January 2001, 2002
  EXPECT_EQ(t.monthlyPrecipitation[2], (std::vector<double>{2}));      // March 2002 has a missing day
  EXPECT_EQ(t.monthlyPrecipitation[5], (std::vector<double>{2}));      // June 2002 has an absent day
  EXPECT_EQ(t.monthlyPrecipitation[6], (std::vector<double>{27, 2}));  // the July storm
  EXPECT_EQ(t.monthlyPrecipitation[11], (std::vector<double>{2, 2}));  // December 2000 began on the 15th
  EXPECT_EQ(t.monthlyWetDays[6], (std::vector<double>{2, 1}));
  EXPECT_EQ(t.completeYears, std::vector<int>{2001});
  EXPECT_EQ(t.annualPrecipitation, std::vector<double>{49});
  EXPECT_EQ(t.annualWetDays, std::vector<double>{13});
  EXPECT_EQ(t.annualMaxima, std::vector<double>{25});
}

TEST(PeriodTotalsTest, YearsWithoutLeapDaysAreComplete) {
  // 2003 to 2005 without 29 February 2004, as kova writes them with leap
  // years ignored: 1 mm a day.
  ObservedSeries s;
  for (Date d{2003, 1, 1}; d.year <= 2005; d = nextDate(d)) {
    if (d == Date{2004, 2, 29}) continue;
    ObservedDay day;
    day.date = d;
    day.precipitation = 1.0f;
    s.days.push_back(day);
  }
  PeriodTotals t = periodTotals(s);
  EXPECT_EQ(t.completeYears, (std::vector<int>{2003, 2004, 2005}));
  EXPECT_EQ(t.annualPrecipitation, (std::vector<double>{365, 365, 365}));
  EXPECT_EQ(t.monthlyPrecipitation[1], (std::vector<double>{28, 28, 28}));
}

TEST(PeriodTotalsTest, LargestDailyAmountCountsEveryDay) {
  ObservedSeries s = hydrologicalYears();
  ValidationResults v = validateSeries(s, s);
  ASSERT_TRUE(v.observedMaxima.largestDaily);
  EXPECT_DOUBLE_EQ(*v.observedMaxima.largestDaily, 80.0);  // in the incomplete year 2000
  EXPECT_EQ(v.observedMaxima.maxima, std::vector<double>{25});
  EXPECT_FALSE(v.observedMaxima.fit);  // one year is no fit
  EXPECT_EQ(v.observedCompleteYears, 1);
}

}  // namespace
}  // namespace kova::stats
