/*
 * Follows daily weather through the accumulators to the printed tables: a day is added to its
 * month, closed months become means or totals, a closed year prints its table, and the run summary
 * is formed from what the years leave behind. The fixture shares one set of accumulators, one
 * banner and one in-memory output file, so results depend on call order: add days, close months,
 * close the year, then summarize. Text can be checked only after lines() has closed the file.
 * Expected values are worked by hand from a few days and compared by column, blanks included.
 */
#include "reports/accumulators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "reports/run_banner.h"
#include "reports/sample_statistics.h"
#include "reports/summary_table.h"
#include "support/memory_files.h"
#include "support/run_directory.h"
#include "textio/memory_file_system.h"
#include "textio/text_file.h"

namespace kova {
namespace {


TEST(StandardDeviation, SampleFormulaAndItsEdges) {
  struct Case {
    float sum, squares, count;
    bool formed;
    double expected;
  } const cases[] = {
      {15.0f, 101.0f, 3.0f, true, std::sqrt(13.0)},  // 2, 4, 9: sqrt((101 - 225 / 3) / 2)
      {10.0f, 58.0f, 2.0f, true, std::sqrt(8.0)},    // 3, 7
      {5.0f, 25.0f, 1.0f, true, 0.0},                 // one value: no division by n - 1 = 0
      {3.0f, 2.9999f, 3.0f, true, 0.0},               // negative rounding variance
      {0.0f, 0.0f, 0.0f, false, 0.0},                 // nothing to form
  };
  for (const Case& c : cases) {
    // Starts at -1 so that a result never written is noticed: the last case returns false and must
    // still set sd to 0. In the fourth case 2.9999 - 9 / 3 is just below zero, and the root must
    // give 0, not NaN.
    float sd = -1.0f;
    EXPECT_EQ(standardDeviation(c.sum, c.squares, c.count, sd), c.formed) << c.sum << " " << c.count;
    EXPECT_NEAR(sd, c.expected, 1e-5) << c.sum << " " << c.count;
  }
}

TEST(SkewCoefficient, OfTwoFourNine) {
  // (9 * 801 - 9 * 15 * 101 + 2 * 3375) / (3 * 2 * 1 * sd^3) = 324 / (6 sd^3)
  const float sd = std::sqrt(13.0f);
  // The arguments are the count, the sum, the sum of squares, the sum of cubes and the deviation;
  // for 2, 4 and 9 the cubes add up to 8 + 64 + 729 = 801.
  EXPECT_NEAR(skewCoefficient(3.0f, 15.0f, 101.0f, 801.0f, sd), 324.0 / (6.0 * std::pow(13.0, 1.5)), 1e-5);
  EXPECT_NEAR(skewCoefficient(3.0f, 15.0f, 101.0f, 801.0f, sd), 1.1521, 1e-4);
  // Three values of 2 have the sums 6, 12 and 24. The deviation is 0 and its cube is a divisor in
  // the formula, so this case has to be answered without dividing.
  EXPECT_FLOAT_EQ(skewCoefficient(3.0f, 6.0f, 12.0f, 24.0f, 0.0f), 0.0f) << "equal amounts: no skew";
}

// Leaves the wet state at its default, which the tables count as a day without rain.
DailyWeather dryDay(float tmax = 0.0f, float tmin = 0.0f) {
  DailyWeather w;
  w.tmax = tmax;
  w.tmin = tmin;
  return w;
}
// Leaves tmax and tmin at their defaults of 0, so wet days pull a month's mean temperature down;
// the expected means below include them.
DailyWeather wetDay(float precipitation) {
  DailyWeather w;
  w.wetState = WetState::kWet;
  w.recordedPrecipitation = precipitation;
  return w;
}

class AccumulatorsTest : public ::testing::Test {
 protected:
  AccumulatorsTest() {
    banner_.clock = {2022, 7, 5, 9, 5, 3};
    summary_.open("RUN.OUT", files_);
  }
  // Closes the file before reading it, so call this after the last write to summary_.
  std::vector<std::string> lines() {
    summary_.close();
    return testing::recordsOf(files_.content("RUN.OUT"));
  }
  // The first line after `from` whose label (columns 2-5) is `label`.
  static std::string row(const std::vector<std::string>& lines, const std::string& label, size_t from = 0) {
    // The width of 128 picks out table rows from headings and banner lines. With no match the
    // result is empty, and month() or annual() on an empty row would throw out_of_range from
    // substr.
    for (size_t i = from; i < lines.size(); ++i)
      if (lines[i].size() == 128 && lines[i].substr(1, 4) == label) return lines[i];
    return "";
  }
  // Gives lines.size() when there is no summary, which is why callers assert on the start before
  // indexing from it.
  static size_t summaryStart(const std::vector<std::string>& lines) {
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].find("SUMMARY TABLE") != std::string::npos) return i;
    return lines.size();
  }
  // Month fields are nine wide from index 5: month 1 starts at 9 * 1 - 4 = 5 and month 12 at 104,
  // ending where the annual field begins at 113.
  static std::string month(const std::string& row, int m) { return row.substr(static_cast<size_t>(9 * m - 4), 9); }
  static std::string annual(const std::string& row) { return row.substr(113, 9); }

  // Closes every month that has days and then the year.
  void closeAll(int year) {
    // Months go first because the year is formed from closed months. A month without days is
    // skipped, as it has no day count to divide by.
    for (int m = 1; m <= 12; ++m)
      if (days_[static_cast<size_t>(m)] > 0) closeMonth(acc_, m, days_[static_cast<size_t>(m)]);
    closeYear(acc_, year, banner_, summary_);
    // The next year counts its days from zero; counts left here would divide its months by too
    // many days.
    days_ = {};
  }
  // Keeps days_ in step with the accumulators. A test that calls accumulateDay directly must pass
  // the day count to closeMonth itself.
  void add(const DailyWeather& w, int m) {
    accumulateDay(acc_, w, m);
    ++days_[static_cast<size_t>(m)];
  }

  MemoryFileSystem files_;
  RunBanner banner_;
  OutputFile summary_;
  Accumulators acc_;
  // Days added to each month since the last closeAll(). Months index it directly from 1 to 12, so
  // slot 0 stays unused.
  std::array<int, 13> days_{};
};

TEST_F(AccumulatorsTest, DayGoesToItsMonth) {
  DailyWeather w;
  w.tmax = 12.0f;
  w.tmin = 2.0f;
  w.radiation = 20.0f;
  w.windSpeed = 3.0f;
  w.relativeHumidity = 0.6f;
  w.dayLength = 14.0f;
  w.snowfall = 5.0f;
  w.ei = 7.0f;
  w.wetState = WetState::kWet;
  w.recordedPrecipitation = 5.0f;  // a snow day is wet and its snow counts as precipitation
  w.precipitation = 0.0f;
  accumulateDay(acc_, w, 4);
  const Accumulators::VariableRow& cell = acc_.monthTable(4);
  // In label number order, which starts at 1. Precipitation is 5 from the recorded amount although
  // w.precipitation is 0, wet days are 1, and windy days are 0 because a speed of 3 is not above
  // 6.
  const float expected[12] = {12.0f, 2.0f, 20.0f, 5.0f, 5.0f, 3.0f, 0.6f, 7.0f, 1.0f, 0.0f, 14.0f};
  for (AccumulatedVariable v : kAccumulatedVariables)
    EXPECT_FLOAT_EQ(cell[v], expected[labelNumberOf(v) - 1]) << labelNumberOf(v);
  // Squares and cubes are gathered day by day, since a deviation or skew cannot be recovered from
  // the sums alone: 12 * 12 = 144, 2 * 2 = 4 and 5 * 5 * 5 = 125.
  EXPECT_FLOAT_EQ(acc_.tmaxSumSquares[4], 144.0f);
  EXPECT_FLOAT_EQ(acc_.tminSumSquares[4], 4.0f);
  EXPECT_FLOAT_EQ(acc_.wetDayPrecipitationCubes[4], 125.0f);
  EXPECT_FLOAT_EQ(acc_.maxDailyPrecipitation, 5.0f);
  // The neighbouring month is untouched, so the day went to month 4 alone.
  EXPECT_FLOAT_EQ(acc_.monthTable(3)[AccumulatedVariable::kTmax], 0.0f);
}

TEST_F(AccumulatorsTest, WindyDaysAreStrictlyAboveSix) {
  for (float speed : {5.9f, 6.0f, 6.01f, 9.0f}) {
    DailyWeather w = dryDay();
    w.windSpeed = speed;
    accumulateDay(acc_, w, 2);
  }
  // Only 6.01 and 9 count; 6.0 itself does not. The count is kept both in its own array and in the
  // month's cell, and the two must agree.
  EXPECT_FLOAT_EQ(acc_.windyDayCount[2], 2.0f);
  EXPECT_FLOAT_EQ(acc_.monthTable(2)[AccumulatedVariable::kWindyDays], 2.0f);
}

TEST_F(AccumulatorsTest, PartialFirstMonthIsTheMeanOfItsDays) {
  // The values 1 to 17 add up to 153, and 153 / 17 = 9. Dividing by January's 31 days would give
  // 4.94.
  for (int d = 1; d <= 17; ++d) add(dryDay(static_cast<float>(d)), 1);
  closeMonth(acc_, 1, 17);
  EXPECT_FLOAT_EQ(acc_.monthTable(1)[AccumulatedVariable::kTmax], 9.0f);
}

TEST_F(AccumulatorsTest, RunStartingInJulyCountsTheFirstHalfAsZero) {
  // Two days a month, July to December, tmax 10 + month; 1 mm every day.
  for (int m = 7; m <= 12; ++m)
    for (int d = 0; d < 2; ++d) {
      DailyWeather w = wetDay(1.0f);
      w.tmax = 10.0f + static_cast<float>(m);
      add(w, m);
    }
  closeAll(1990);
  std::vector<std::string> out = lines();
  std::string tmx = row(out, " TMX");
  ASSERT_FALSE(tmx.empty());
  for (int m = 1; m <= 6; ++m) EXPECT_EQ(month(tmx, m), "     0.00") << m;
  EXPECT_EQ(month(tmx, 7), "    17.00");
  EXPECT_EQ(month(tmx, 12), "    22.00");
  // The annual temperature always divides by twelve months, so the six months before the start
  // weigh in as zeros: 117 / 12 = 9.75, not 117 / 6 = 19.5.
  EXPECT_EQ(annual(tmx), "     9.75") << "(17 + ... + 22) / 12";
  EXPECT_EQ(tmx.substr(122), "   TMX");
  std::string prcp = row(out, "PRCP");
  EXPECT_EQ(month(prcp, 7), "     2.00");
  EXPECT_EQ(annual(prcp), "    12.00") << "a total, not a mean";
  EXPECT_EQ(annual(row(out, "DAYP")), "    12.00");
}

TEST_F(AccumulatorsTest, YearTableLayout) {
  add(dryDay(5.0f, -5.0f), 1);
  closeAll(1990);
  std::vector<std::string> out = lines();
  // The year line is at index 9, the month names at 10 and the rows from 11 on. Day length is
  // accumulated too but has no row in the year table.
  ASSERT_EQ(out.size(), 9u + 2u + 10u) << "banner, month header, ten rows";
  EXPECT_EQ(out[0], "1");
  EXPECT_EQ(out[9], std::string(59, ' ') + "1990");
  const char* const labels[] = {" TMX", " TMN", " RAD", "PRCP", "SNOF", "WSPD", "RHUM", "  EI", "DAYP", "DAYW"};
  for (int v = 0; v < 10; ++v) {
    const std::string& line = out[static_cast<size_t>(11 + v)];
    ASSERT_EQ(line.size(), 128u) << labels[v];
    EXPECT_EQ(line.substr(1, 4), labels[v]);
    EXPECT_EQ(line.substr(124), labels[v]);
  }
  EXPECT_EQ(month(out[12], 1), "    -5.00");
  EXPECT_EQ(annual(out[12]), "    -0.42") << "-5 / 12";
}

TEST_F(AccumulatorsTest, BannerBeforeEveryFourthYearTableAndTheSummary) {
  for (int year = 1990; year < 1998; ++year) {
    add(dryDay(), 1);
    closeAll(year);
  }
  writeSummary(summary_, summarizeRun(acc_, 8), 8, banner_);
  std::vector<std::string> out = lines();
  std::vector<std::string> events;
  for (const std::string& line : out) {
    if (line == "1") events.push_back("banner");
    // A year line is 59 blanks and four characters. The summary's line with the number of years
    // has the same form, which is why "   8" ends the list of events.
    if (line.size() == 63 && line.compare(0, 59, std::string(59, ' ')) == 0) events.push_back(line.substr(59));
    if (line.find("SUMMARY TABLE") != std::string::npos) events.push_back("summary");
  }
  // Four tables share a banner: 1990 and 1994 each open a new group, and the summary gets a banner
  // of its own.
  const std::vector<std::string> expected = {"banner", "1990", "1991", "1992",    "1993", "banner", "1994", "1995",
                                             "1996",   "1997", "banner", "summary", "   8"};
  EXPECT_EQ(events, expected);
}

TEST_F(AccumulatorsTest, OneYearSummary) {
  // March: wet days of 2, 4 and 9 mm among 31 days of tmax 10 and 12.
  add(wetDay(2.0f), 3);
  add(wetDay(4.0f), 3);
  add(wetDay(9.0f), 3);
  // Days 4 to 31 are 28 days, 14 even ones of 10 and 14 odd ones of 12. With the three wet days of
  // tmax 0 the month has 31 days.
  for (int d = 4; d <= 31; ++d) add(dryDay(d % 2 == 0 ? 10.0f : 12.0f, 1.0f), 3);
  // June: two wet days only.
  add(wetDay(3.0f), 6);
  add(wetDay(5.0f), 6);
  closeAll(1990);
  writeSummary(summary_, summarizeRun(acc_, 1), 1, banner_);
  std::vector<std::string> out = lines();
  size_t start = summaryStart(out);
  ASSERT_LT(start + 5, out.size());
  EXPECT_EQ(out[start], " ____________________SUMMARY TABLE____________________");
  EXPECT_EQ(out[start + 1], "");
  // The year's rain is 15 in March and 8 in June. With one year the maximum and minimum are the
  // same 23, and a single value has deviation 0.
  EXPECT_EQ(out[start + 2], "     ANNUAL RAINFALL(MM)   MAX=   23.   MIN=   23.   STDV=   0.");
  EXPECT_EQ(out[start + 3], "     DAILY RAINFALL (MM)   MAX=    9.");
  EXPECT_EQ(out[start + 4], "     ANNUAL RAIN DAYS      MAX=    5.   MIN=    5.   STDV=   0.");
  EXPECT_EQ(out[start + 5], std::string(59, ' ') + "   1");

  const char* const labels[] = {" TMX", " TMN", "SDMX", "SDMN", " RAD", "PRCP", "SDRF",
                                "SKRF", "DAYP", "  EI", "WSPD", "DAYW", "HRLT"};
  // Index start + 5 holds the number of years and start + 6 the month names, so the thirteen rows
  // begin at start + 7.
  for (size_t i = 0; i < 13; ++i) {
    ASSERT_LT(start + 7 + i, out.size());
    EXPECT_EQ(out[start + 7 + i].substr(1, 4), labels[i]);
  }
  // The searches begin at start because the year table printed earlier has rows with some of the
  // same labels. The values are those of 2, 4 and 9: sqrt(13) = 3.61 and skew 1.15.
  EXPECT_EQ(month(row(out, "SDRF", start), 3), "     3.61");
  EXPECT_EQ(month(row(out, "SKRF", start), 3), "     1.15");
  // June's 3 and 5 would have a deviation of sqrt(2) = 1.41, but a month with fewer than three wet
  // days reports 0 for both deviation and skew.
  EXPECT_EQ(month(row(out, "SDRF", start), 6), "     0.00") << "fewer than three wet days";
  EXPECT_EQ(month(row(out, "SKRF", start), 6), "     0.00");
  EXPECT_EQ(month(row(out, "PRCP", start), 3), "    15.00");
  EXPECT_EQ(annual(row(out, "PRCP", start)), "    23.00");
  EXPECT_EQ(month(row(out, "DAYP", start), 3), "     3.00");
  // Mean daily tmax over the 31 days: 14 days of 10, 14 of 12, three of 0.
  EXPECT_EQ(month(row(out, " TMX", start), 3), "     9.94") << "(140 + 168) / 31";
  // Months without days have no mean and no deviation.
  EXPECT_EQ(month(row(out, " TMX", start), 1), "     0.00");
  EXPECT_EQ(month(row(out, "SDMX", start), 1), "     0.00");
  // Two June days of tmax 0: deviation 0.
  EXPECT_EQ(month(row(out, "SDMX", start), 6), "     0.00");
  // Deviation rows have no annual value: eleven blanks fill its place, and the label still ends
  // the row at the usual column.
  EXPECT_EQ(row(out, "SDMX", start).substr(113), std::string(11, ' ') + "SDMX");
}

// The table is computed beside the statistics, which stay as they were: a
// second table of the same run is the same table.
TEST_F(AccumulatorsTest, SummaryLeavesTheStatisticsAsTheyWere) {
  add(wetDay(2.0f), 3);
  add(wetDay(4.0f), 3);
  add(wetDay(9.0f), 3);
  add(dryDay(10.0f, 1.0f), 3);
  closeAll(1990);
  add(wetDay(7.0f), 3);
  closeAll(1991);
  const Accumulators before = acc_;
  const SummaryTable first = summarizeRun(acc_, 2);
  // Comparing the bytes catches a change to any field without naming the fields here.
  EXPECT_EQ(std::memcmp(&before, &acc_, sizeof acc_), 0);
  const SummaryTable second = summarizeRun(acc_, 2);
  EXPECT_EQ(std::memcmp(&first, &second, sizeof first), 0);
  // The table holds means over the two years while the accumulators keep sums: March has 3 + 1 wet
  // days, so 2 a year, and its rain sum stays 2 + 4 + 9 + 7 = 22.
  EXPECT_FLOAT_EQ(first.precipitation[3], 11.0f) << "(15 + 7) / 2";
  EXPECT_FLOAT_EQ(first.wetDays[3], 2.0f);
  EXPECT_FLOAT_EQ(acc_.wetDayPrecipitationSum[3], 22.0f) << "still the sum";
  EXPECT_GT(first.precipitationStdDev[3], 0.0f);
}

TEST_F(AccumulatorsTest, SingleDayMonthHasNoSpread) {
  add(dryDay(5.0f, -3.0f), 1);
  closeAll(1990);
  writeSummary(summary_, summarizeRun(acc_, 1), 1, banner_);
  std::vector<std::string> out = lines();
  size_t start = summaryStart(out);
  // The mean of one day is the day itself, and the deviation is 0 because there is no n - 1 to
  // divide by.
  EXPECT_EQ(month(row(out, " TMX", start), 1), "     5.00");
  EXPECT_EQ(month(row(out, " TMN", start), 1), "    -3.00");
  EXPECT_EQ(month(row(out, "SDMX", start), 1), "     0.00");
  EXPECT_EQ(month(row(out, "SDMN", start), 1), "     0.00");
}

TEST_F(AccumulatorsTest, TwoYearSummaryAveragesOverTheYears) {
  // Year 1: January 10 mm, two windy days; February one windy day.
  // Year 2: January 20 mm, four windy days.
  auto windy = [] {
    DailyWeather w = dryDay();
    w.windSpeed = 7.0f;
    return w;
  };
  add(wetDay(4.0f), 1);
  add(wetDay(6.0f), 1);
  add(windy(), 1);
  add(windy(), 1);
  add(windy(), 2);
  closeAll(1990);
  add(wetDay(20.0f), 1);
  for (int i = 0; i < 4; ++i) add(windy(), 1);
  closeAll(1991);
  writeSummary(summary_, summarizeRun(acc_, 2), 2, banner_);
  std::vector<std::string> out = lines();
  size_t start = summaryStart(out);
  ASSERT_LT(start + 4, out.size());
  // STDV of 10 and 20: sqrt((500 - 900 / 2) / 1) = 7.07; of 2 and 1 wet days: 0.71.
  EXPECT_EQ(out[start + 2], "     ANNUAL RAINFALL(MM)   MAX=   20.   MIN=   10.   STDV=   7.");
  // The largest single day of the whole run, from the second year; the first year's largest was 6.
  EXPECT_EQ(out[start + 3], "     DAILY RAINFALL (MM)   MAX=   20.");
  EXPECT_EQ(out[start + 4], "     ANNUAL RAIN DAYS      MAX=    2.   MIN=    1.   STDV=   1.");
  std::string prcp = row(out, "PRCP", start);
  EXPECT_EQ(month(prcp, 1), "    15.00");
  EXPECT_EQ(annual(prcp), "    15.00") << "mean of the annual totals";
  std::string dayp = row(out, "DAYP", start);
  EXPECT_EQ(month(dayp, 1), "     1.50");
  EXPECT_EQ(annual(dayp), "     1.50");
  std::string dayw = row(out, "DAYW", start);
  EXPECT_EQ(month(dayw, 1), "     3.00");
  // February has one windy day in the first year and no days at all in the second, yet the sum is
  // still divided by both years: 1 / 2 = 0.5.
  EXPECT_EQ(month(dayw, 2), "     0.50");
  EXPECT_EQ(annual(dayw), "     3.50") << "sum of the monthly means";
}

// The arithmetic-only benchmark closes its years without the table: the
// summary it leads to must be the one the written years give.
TEST_F(AccumulatorsTest, YearClosedWithoutTableGivesTheSameSummary) {
  Accumulators quiet;
  for (int year = 0; year < 3; ++year) {
    for (int m = 1; m <= 12; ++m) {
      for (int d = 0; d < 3 + m + year; ++d) {
        // Wet days, amounts, wind and month lengths all vary with day, month and year, so the two
        // sets of accumulators have varied values to agree on.
        DailyWeather w = (d + year) % 3 == 0 ? wetDay(1.5f * static_cast<float>(d + m)) : dryDay(10.0f + m, -2.0f);
        w.windSpeed = 0.7f * static_cast<float>(d);
        w.radiation = static_cast<float>(m);
        add(w, m);
        accumulateDay(quiet, w, m);
      }
      // Has to come before closeAll(), which clears the day counts that quiet borrows here.
      closeMonth(quiet, m, days_[static_cast<size_t>(m)]);
    }
    closeAll(1990 + year);
    closeYearWithoutTable(quiet);
  }
  writeSummary(summary_, summarizeRun(acc_, 3), 3, banner_);
  std::vector<std::string> written = lines();
  OutputFile other;
  other.open("QUIET.OUT", files_);
  writeSummary(other, summarizeRun(quiet, 3), 3, banner_);
  other.close();
  std::vector<std::string> quietLines = testing::recordsOf(files_.content("QUIET.OUT"));
  // Only the part from the summary heading on is compared, because the written run has year tables
  // before it and the quiet run has none.
  const size_t start = summaryStart(written);
  ASSERT_LT(start, written.size());
  ASSERT_EQ(std::vector<std::string>(written.begin() + static_cast<std::ptrdiff_t>(start), written.end()),
            std::vector<std::string>(quietLines.begin() + static_cast<std::ptrdiff_t>(summaryStart(quietLines)),
                                     quietLines.end()));
  // Two summaries that both lacked their rows would also compare equal, so one row is looked up as
  // well.
  EXPECT_NE(row(written, "PRCP", start), "");
}

TEST_F(AccumulatorsTest, RunOfNoYearsDividesNothing) {
  writeSummary(summary_, summarizeRun(acc_, 0), 0, banner_);
  std::vector<std::string> out = lines();
  size_t start = summaryStart(out);
  ASSERT_LT(start + 4, out.size());
  // With no year closed the minimum still has its starting value, which is too wide for the field
  // and prints as asterisks. The rain day minimum starts at 365, which fits.
  EXPECT_EQ(out[start + 2], "     ANNUAL RAINFALL(MM)   MAX=    0.   MIN=******   STDV=   0.");
  EXPECT_EQ(out[start + 4], "     ANNUAL RAIN DAYS      MAX=    0.   MIN=  365.   STDV=   0.");
  std::string wspd = row(out, "WSPD", start);
  ASSERT_FALSE(wspd.empty());
  // Zero years would make each mean 0 / 0; the table must show zeros, not NaN.
  for (int m = 1; m <= 12; ++m) EXPECT_EQ(month(wspd, m), "     0.00") << m;
  EXPECT_EQ(annual(wspd), "     0.00");
  EXPECT_EQ(annual(row(out, "  EI", start)), "       0.");
}

}  // namespace
}  // namespace kova
