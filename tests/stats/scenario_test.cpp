/*
 * Tests the path from a monthly climate statistics file and a set of monthly changes to a new
 * statistics file, and then to the weather that kova generates from it. The first tests work in
 * memory: they parse and format statistics, parse change tables, apply changes to the Seattle
 * example and compare the result line by line. The later ones call runStatsTool as the command
 * line would, place its output in a RunDirectory, run the program there and read back the daily
 * files. Many expected numbers rest on the shipped Seattle example, such as its January maximum of
 * 8.229, so editing that example breaks them.
 */
#include "tools/stats/simulation/scenario.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/run_directory.h"
#include "textio/stop.h"
#include "tools/stats/commands/command_line.h"
#include "tools/stats/series/daily_output.h"
#include "tools/stats/series/observed_series.h"

namespace kova::stats {
namespace {

using kova::testing::RunDirectory;

// The macro has to expand to a string literal, since it is joined to the text after it by literal
// concatenation.
const std::string kSeattle = KOVA_EXAMPLES_DIR "/seattle-uncalibrated";

StatisticsFile seattleStatistics() { return readStatisticsFile(kSeattle + "/SEATTLE.STA"); }

// The braces that callers pass are positional: shift of the maximum, shift of the minimum,
// precipitation factor, wet-day factor, factor on the temperature deviations. An empty pair of
// braces means no change.
ClimateChange everyMonth(MonthChange c) {
  ClimateChange change;
  change.months.fill(c);
  return change;
}

// Drops the warnings, so a test that cares about them has to call applyClimateChange itself. The
// name test.sta is what error messages carry, and a test below looks for it.
StatisticsFile applied(const StatisticsFile& s, const ClimateChange& c) {
  std::vector<std::string> warnings;
  return applyClimateChange(s, c, "test.sta", warnings);
}

// The long-run share of wet days in a two-state chain with chance p of rain after a dry day and q
// after a wet one. With p = 0.3 and q = 0.6 it is 0.3 / (0.4 + 0.3) = 0.43.
float wetShare(const StatisticsFile& s, int m) {
  const float p = s.line(kWetAfterDryLine)[m], q = s.line(kWetAfterWetLine)[m];
  return p / ((1.0f - q) + p);
}

// The comparison is exact, not approximate, so the writer has to choose enough digits for each
// float to survive the trip through text. The three values set first are the hard ones for a field
// of ten columns.
TEST(StatisticsFile, WritingAndReadingAgainGivesTheSameFloats) {
  StatisticsFile s = seattleStatistics();
  s.line(kTmaxLine)[1] = 8.3619995f;        // not a short decimal
  s.line(kTminLine)[2] = -0.0001234f;        // small and negative
  s.line(kPrecipitationLine)[3] = 12345.678f;  // needs rounding to fit
  StatisticsFile again = parseStatisticsFile("again", [&] {
    std::vector<std::string> lines;
    std::istringstream text(formatStatistics(s));
    // getline takes off the newline; substr drops one more character, which each formatted line
    // carries before it. If the writer's line ending changes, this would cut into December's
    // field.
    for (std::string l; std::getline(text, l);) lines.push_back(l.substr(0, l.size() - 1));
    return lines;
  }());
  for (int n = StatisticsFile::kFirstLine; n <= StatisticsFile::kLastLine; ++n)
    for (int m = 1; m <= 12; ++m) {
      // Neighbouring floats near 12345 are about 0.00098 apart, so the tolerance admits an error
      // of one step and no more.
      if (n == kPrecipitationLine && m == 3) EXPECT_NEAR(again.line(n)[m], 12345.678f, 0.001f);
      else EXPECT_EQ(again.line(n)[m], s.line(n)[m]) << "line " << n << " month " << m;
    }
  EXPECT_EQ(again.header1, s.header1);
}

TEST(StatisticsFile, NarrowLayoutAndImpliedWholeNumbersReadAsKovaReadsThem) {
  std::vector<std::string> lines = {"N", "narrow"};
  // The fields here are six columns wide. The first ten characters hold -2.50 and the start of
  // 1.20, whose point is the tenth character, so one ten-column field would contain two numbers.
  // The padding brings the line to 72 characters, twelve fields of six.
  lines.push_back(" -2.50  1.20" + std::string(60, ' '));  // two points in ten columns: narrow
  for (int n = 4; n <= 16; ++n) lines.push_back("    12   3.5");
  StatisticsFile s = parseStatisticsFile("n.sta", lines);
  EXPECT_FLOAT_EQ(s.line(kTmaxLine)[1], -2.5f);
  EXPECT_FLOAT_EQ(s.line(kTmaxLine)[2], 1.2f);
  EXPECT_FLOAT_EQ(s.line(kTminLine)[1], 12.0f);  // no point: a whole number
  EXPECT_FLOAT_EQ(s.line(kTminLine)[2], 3.5f);
  EXPECT_EQ(s.line(kTminLine)[3], 0.0f);  // beyond the end of the line
}

TEST(StatisticsFile, ShortFileOrBadFieldNamesFileAndLine) {
  std::vector<std::string> lines(10, "");
  EXPECT_THROW(
      {
        try {
          parseStatisticsFile("short.sta", lines);
        } catch (const Stop& e) {
          EXPECT_NE(std::string(e.what()).find("short.sta, line 11"), std::string::npos) << e.what();
          // Rethrown so that the enclosing EXPECT_THROW still sees the Stop; the inner handler is
          // there just to look at the message.
          throw;
        }
      },
      Stop);
  std::vector<std::string> bad(16, "");
  bad[6] = "      12.5      abcd";
  try {
    parseStatisticsFile("bad.sta", bad);
    FAIL();
  } catch (const Stop& e) {
    EXPECT_NE(std::string(e.what()).find("bad.sta, line 7: month 2 (columns 11-20)"), std::string::npos) << e.what();
  }
}

// A row for a single month replaces the row for all months rather than adding to it: July gets
// 3.0, not 4.5. A blank wet_days_factor counts as 1, as does a column that the header leaves out,
// and months without a row keep the unchanged default. Header names are accepted with a capital
// and with spaces around them.
TEST(ClimateChangeFile, RowsForAllAndForSingleMonths) {
  ClimateChange c = parseClimateChange("c.csv", {"Month, tmax_delta, tmin_delta, precipitation_factor, wet_days_factor",
                                                 "all, 1.5, 1, 1.1,", "7, 3, 2.5, 0.8, 0.9", "", "# comment"});
  EXPECT_EQ(c[1], (MonthChange{1.5f, 1.0f, 1.1f, 1.0f, 1.0f}));
  EXPECT_EQ(c[7], (MonthChange{3.0f, 2.5f, 0.8f, 0.9f, 1.0f}));
  EXPECT_EQ(c[12], c[1]);
  ClimateChange one = parseClimateChange("c.csv", {"month,tmax_delta,tmin_delta,precipitation_factor", "3,1,1,1"});
  EXPECT_EQ(one[2], MonthChange{});
  EXPECT_EQ(one[3].tmaxDelta, 1.0f);
}

TEST(ClimateChangeFile, MistakesNameTheLine) {
  const std::string header = "month,tmax_delta,tmin_delta,precipitation_factor";
  struct Case {
    std::vector<std::string> lines;
    std::string expected;
  };
  const Case cases[] = {
      {{}, "c.csv, line 1: empty file"},
      {{"month,tmax_delta,tmin_delta"}, "line 1: no column precipitation_factor"},
      {{header + ",tmax_detla"}, "line 1: unknown column 'tmax_detla'"},
      {{header}, "no change rows"},
      {{header, "13,1,1,1"}, "line 2: month must be 1 to 12 or all, not '13'"},
      {{header, "all,1,1,1", "all,2,2,1"}, "line 3: a second row for all months"},
      {{header, "4,1,1,1", "4,2,2,1"}, "line 3: a second row for month 4"},
      {{header, "all,1,x,1"}, "line 2: tmin_delta is not a number: 'x'"},
      {{header, "all,1,1,0"}, "line 2: precipitation_factor must be above 0"},
      {{header, "all,1,1,-1"}, "line 2: precipitation_factor must be above 0"},
      {{header, "all,1,,1"}, "line 2: tmin_delta is blank"},
      {{header, "all,1,1"}, "line 2: 3 fields where the header has 4"},
      {{header, "all,500,1,1"}, "line 2: tmax_delta of 500 C is out of range"},
      {{header, "all,1,1,1e39"}, "line 2: precipitation_factor of 1e39 is too large for a 32-bit real"},
  };
  for (const Case& c : cases) {
    try {
      parseClimateChange("c.csv", c.lines);
      // ADD_FAILURE lets the loop go on, so one missing error does not hide the cases after it;
      // FAIL would leave the test here.
      ADD_FAILURE() << "no error for " << c.expected;
    } catch (const Stop& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
  }
}

// In the Seattle file the two spread lines hold standard deviations, so they take the factor and
// ignore the shift of the means. The precipitation lines are compared exactly because a factor of
// 1 must leave them untouched.
TEST(ClimateChange, TemperaturesShiftAndDeviationsScale) {
  const StatisticsFile s = seattleStatistics();
  const StatisticsFile c = applied(s, everyMonth({2.0f, 1.0f, 1.0f, 1.0f, 1.5f}));
  for (int m = 1; m <= 12; ++m) {
    EXPECT_FLOAT_EQ(c.line(kTmaxLine)[m], s.line(kTmaxLine)[m] + 2.0f);
    EXPECT_FLOAT_EQ(c.line(kTminLine)[m], s.line(kTminLine)[m] + 1.0f);
    EXPECT_FLOAT_EQ(c.line(kTmaxSpreadLine)[m], s.line(kTmaxSpreadLine)[m] * 1.5f);
    EXPECT_FLOAT_EQ(c.line(kTminSpreadLine)[m], s.line(kTminSpreadLine)[m] * 1.5f);
    EXPECT_EQ(c.line(kPrecipitationLine)[m], s.line(kPrecipitationLine)[m]);
    EXPECT_EQ(c.line(kWetAfterDryLine)[m], s.line(kWetAfterDryLine)[m]);
  }
}

// The spread lines may hold extremes instead of deviations, and which one is meant is told from
// the gap between the two lines: more than 10 C means extremes. For January the maximum becomes
// 10.229 + 11.771 * 0.5 = 16.11 and the minimum 5.697 - 10.697 * 0.5 = 0.35.
TEST(ClimateChange, ExtremesMoveWithTheMeanAndTheirDistanceScales) {
  StatisticsFile s = seattleStatistics();
  s.line(kTmaxSpreadLine)[1] = 20.0f;  // extreme maximum, 11.771 above TMX
  s.line(kTminSpreadLine)[1] = -8.0f;  // extreme minimum
  const StatisticsFile c = applied(s, everyMonth({2.0f, 3.0f, 1.0f, 1.0f, 0.5f}));
  EXPECT_FLOAT_EQ(c.line(kTmaxSpreadLine)[1], (8.229f + 2.0f) + (20.0f - 8.229f) * 0.5f);
  EXPECT_FLOAT_EQ(c.line(kTminSpreadLine)[1], (2.697f + 3.0f) - (2.697f + 8.0f) * 0.5f);
  // Scaled by 0.1 the extremes come within 10 C and would be read as deviations.
  std::vector<std::string> warnings;
  // The scaled gap is 5.532 + 22.468 * factor, the difference of the means plus both distances. A
  // factor of 0.2 gives 10.03, still read as extremes; 0.1 gives 7.78, which would change the
  // meaning of the lines, so the change is refused.
  EXPECT_NO_THROW(applyClimateChange(s, everyMonth({0.0f, 0.0f, 1.0f, 1.0f, 0.2f}), "s", warnings));
  EXPECT_THROW(applyClimateChange(s, everyMonth({0.0f, 0.0f, 1.0f, 1.0f, 0.1f}), "s", warnings), Stop);
  // Deviations scaled past a 10 C difference would be read as extremes.
  s.line(kTmaxSpreadLine)[2] = 9.0f;
  // February's gap is now 8 C. Times 1.2 it is 9.6 and still reads as deviations; times 1.5 it is
  // 12 and would be taken for extremes.
  s.line(kTminSpreadLine)[2] = 1.0f;
  EXPECT_NO_THROW(applyClimateChange(s, everyMonth({0.0f, 0.0f, 1.0f, 1.0f, 1.2f}), "s", warnings));
  EXPECT_THROW(applyClimateChange(s, everyMonth({0.0f, 0.0f, 1.0f, 1.0f, 1.5f}), "s", warnings), Stop);
}

// With the number of wet days fixed, a wetter month means more rain on each wet day. The standard
// deviation of the daily amounts grows by the same factor as their mean, while the skew has no
// unit and does not change under scaling.
TEST(ClimateChange, AmountsFollowPrecipitationWhenWetDaysStay) {
  const StatisticsFile s = seattleStatistics();
  const StatisticsFile c = applied(s, everyMonth({0.0f, 0.0f, 1.2f, 1.0f, 1.0f}));
  for (int m = 1; m <= 12; ++m) {
    EXPECT_FLOAT_EQ(c.line(kPrecipitationLine)[m], s.line(kPrecipitationLine)[m] * 1.2f);
    EXPECT_FLOAT_EQ(c.line(kRainSdLine)[m], s.line(kRainSdLine)[m] * 1.2f);
    EXPECT_EQ(c.line(kRainSkewLine)[m], s.line(kRainSkewLine)[m]);
    EXPECT_EQ(c.line(kWetAfterDryLine)[m], s.line(kWetAfterDryLine)[m]);
    EXPECT_EQ(c.line(kWetAfterWetLine)[m], s.line(kWetAfterWetLine)[m]);
    EXPECT_EQ(c.line(kWetDaysLine)[m], s.line(kWetDaysLine)[m]);
  }
}

// The share of wet days equals p / (1 - r), where r is PW/W less PW/D. Holding r fixed and scaling
// p therefore scales the share by the same factor. From p = 0.3, q = 0.6 a factor of 0.8 leads to
// 0.24 and 0.54, and the share goes from 0.429 to 0.343. Scaling both probabilities instead would
// also alter how long wet spells last.
TEST(ClimateChange, WetDayFactorMovesTheProbabilitiesTogether) {
  const StatisticsFile s = seattleStatistics();
  const StatisticsFile c = applied(s, everyMonth({0.0f, 0.0f, 1.0f, 0.8f, 1.0f}));
  for (int m = 1; m <= 12; ++m) {
    EXPECT_NEAR(wetShare(c, m), 0.8f * wetShare(s, m), 1e-5f) << "month " << m;
    const float persistence = s.line(kWetAfterWetLine)[m] - s.line(kWetAfterDryLine)[m];
    EXPECT_NEAR(c.line(kWetAfterWetLine)[m] - c.line(kWetAfterDryLine)[m], persistence, 1e-6f);
    EXPECT_FLOAT_EQ(c.line(kWetDaysLine)[m], s.line(kWetDaysLine)[m] * 0.8f);
    // Same monthly total on fewer days: each wet day brings more.
    EXPECT_EQ(c.line(kPrecipitationLine)[m], s.line(kPrecipitationLine)[m]);
    // The same total on 0.8 of the days makes each wet day 1.25 times as large, and the deviation
    // follows the mean amount.
    EXPECT_FLOAT_EQ(c.line(kRainSdLine)[m], s.line(kRainSdLine)[m] * (1.0f / 0.8f));
  }
}

TEST(ClimateChange, WetDaysAloneWhenKovaReplacesTheProbabilities) {
  StatisticsFile s = seattleStatistics();
  s.line(kWetAfterDryLine)[4] = 0.3f;  // PW/W below PW/D: kova uses the wet days and BTA
  s.line(kWetAfterWetLine)[4] = 0.2f;
  const StatisticsFile c = applied(s, everyMonth({0.0f, 0.0f, 1.0f, 1.5f, 1.0f}));
  EXPECT_EQ(c.line(kWetAfterDryLine)[4], 0.3f);
  EXPECT_EQ(c.line(kWetAfterWetLine)[4], 0.2f);
  EXPECT_FLOAT_EQ(c.line(kWetDaysLine)[4], s.line(kWetDaysLine)[4] * 1.5f);
  // Twice the wet days of a 30-day month with 14.75 of them is too many.
  std::vector<std::string> warnings;
  EXPECT_THROW(applyClimateChange(s, everyMonth({0.0f, 0.0f, 1.0f, 2.1f, 1.0f}), "s", warnings), Stop);
}

// The change covers the whole year, yet the message names one place: the first month, with the
// file line of its probability of rain after a dry day.
TEST(ClimateChange, MonthWetOnEveryDayIsRefused) {
  try {
    std::vector<std::string> warnings;
    applyClimateChange(seattleStatistics(), everyMonth({0.0f, 0.0f, 1.0f, 3.0f, 1.0f}), "s.sta", warnings);
    FAIL();
  } catch (const Stop& e) {
    EXPECT_NE(std::string(e.what()).find("s.sta, line 10: January: wet_days_factor 3.000"), std::string::npos)
        << e.what();
  }
}

// A change within the ranges of each value can still make a value no file
// holds: infinity, or a number wider than the 10 columns. Before, `inf` went
// into the file and kova refused it.
TEST(ClimateChange, ValuesTheFileCannotHoldAreRefused) {
  const StatisticsFile s = seattleStatistics();
  // Both factors are valid 32-bit numbers, so the range check on the input lets them through. With
  // 3e38 a monthly total above about 1.13 overflows to infinity; with 1e12 the product is finite
  // but too wide for its field. Changing March alone shows that the message finds the right month.
  for (float factor : {3e38f, 1e12f}) {
    ClimateChange c = everyMonth({});
    c[3].precipitationFactor = factor;
    try {
      applied(s, c);
      ADD_FAILURE() << "no error for factor " << factor;
    } catch (const Stop& e) {
      EXPECT_NE(std::string(e.what()).find("test.sta, line 7: March: the change makes the value"), std::string::npos)
          << e.what();
    }
  }
  // The same failure through the command line. In a grid the user never typed the name of the run,
  // so the error has to add it together with its changes: the factors 1 and 1e30 give runs G001
  // and G002. The refused run must leave no statistics file behind.
  RunDirectory dir("scenario-too-large");
  std::ostringstream out, err;
  EXPECT_EQ(runStatsTool({"scenario", kSeattle + "/SEATTLE.STA", (dir.path() / "grid").string(), "--grid", "--site",
                          kSeattle + "/SEATTLE.SIT", "--wind", kSeattle + "/SEATTLE.WND", "--precipitation-factor",
                          "1,1e30"},
                         out, err),
            kExitInputError);
  EXPECT_NE(err.str().find("(grid run G002: tmax delta 0, tmin delta 0, precipitation factor 1e+30"), std::string::npos)
      << err.str();
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "grid" / "G002.STA"));
}

// Each of these two lines can hold one of two kinds of value, and the change acts on one kind of
// each. Dew points move by the mean of the two temperature shifts, (3 + 1) / 2 = 2, and rainfall
// in millimetres takes the precipitation factor, 10 * 1.2 = 12. Whole lines are filled so that the
// twelve months agree in kind.
TEST(ClimateChange, DewPointsShiftAndHalfHourRainfallScalesInMillimetres) {
  StatisticsFile s = seattleStatistics();
  for (int m = 1; m <= 12; ++m) {
    s.line(kHumidityLine)[m] = 4.0f + static_cast<float>(m);   // dew points, C
    s.line(kHalfHourRainLine)[m] = 10.0f;                       // mm
  }
  const StatisticsFile c = applied(s, everyMonth({3.0f, 1.0f, 1.2f, 1.0f, 1.0f}));
  EXPECT_FLOAT_EQ(c.line(kHumidityLine)[1], 5.0f + 2.0f);
  EXPECT_FLOAT_EQ(c.line(kHalfHourRainLine)[1], 12.0f);
  // Fractions stay as they are.
  for (int m = 1; m <= 12; ++m) {
    s.line(kHumidityLine)[m] = 0.7f;
    s.line(kHalfHourRainLine)[m] = 0.3f;
  }
  const StatisticsFile f = applied(s, everyMonth({3.0f, 1.0f, 1.2f, 1.0f, 1.0f}));
  EXPECT_EQ(f.line(kHumidityLine)[1], 0.7f);
  EXPECT_EQ(f.line(kHalfHourRainLine)[1], 0.3f);
}

// --- Through kova itself -------------------------------------------------

// The Seattle station with `years` years and the given statistics file.
void seattleDirectory(const RunDirectory& dir, int years, const std::string& statistics) {
  // The copy comes first, since the site and statistics files written below replace the ones it
  // brings.
  dir.copyFrom(kSeattle);
  std::vector<std::string> site = dir.lines("SEATTLE.SIT");
  char count[8];
  // The year count fills the first four columns of the fourth site line, right-aligned. It must
  // stay at four digits: a fifth would push the remaining fixed columns to the right.
  std::snprintf(count, sizeof count, "%4d", years);
  site[3].replace(0, 4, count);
  dir.write("SEATTLE.SIT", site);
  // Binary mode keeps the line endings of the text exactly as the caller passed them.
  std::ofstream(dir.path() / "SEATTLE.STA", std::ios::binary) << statistics;
}

struct Climate {
  double tmax = 0, tmin = 0, annualPrecipitation = 0, wetDays = 0;
};

// Runs kova in the directory and reduces its daily output to daily mean temperatures, and to
// precipitation and wet days per year. A day counts as wet from 0.1 mm. The values are read
// without a check, so the daily file must have all three for each day.
Climate generatedClimate(const RunDirectory& dir) {
  RunDirectory::Result r = dir.run();
  EXPECT_EQ(r.exitStatus, 0) << r.standardError;
  ObservedSeries s = readObservedSeries((dir.path() / "SEATTLE.DLY").string(), InputFormat::kDailyFixed);
  Climate c;
  for (const ObservedDay& d : s.days) {
    c.tmax += static_cast<double>(*d.tmax);
    c.tmin += static_cast<double>(*d.tmin);
    c.annualPrecipitation += static_cast<double>(*d.precipitation);
    c.wetDays += *d.precipitation >= 0.1f ? 1 : 0;
  }
  // A mean year length is enough here: two runs of equal length are divided by the same number,
  // which cancels in the ratios that the tests compare.
  const double days = static_cast<double>(s.days.size()), years = days / 365.25;
  return {c.tmax / days, c.tmin / days, c.annualPrecipitation / years, c.wetDays / years};
}

// Takes one row of changes, runs the real scenario command on the Seattle file and returns the
// text of the result, so the caller can put it in a directory of its own.
std::string changedSeattle(const std::string& changes) {
  RunDirectory work("scenario-files");
  work.write("changes.csv", {"month,tmax_delta,tmin_delta,precipitation_factor,wet_days_factor", changes});
  std::ostringstream out, err;
  const std::string changed = (work.path() / "CHANGED.STA").string();
  EXPECT_EQ(runStatsTool({"scenario", kSeattle + "/SEATTLE.STA", changed, "--changes",
                          (work.path() / "changes.csv").string()},
                         out, err),
            0)
      << err.str();
  return work.read("CHANGED.STA");
}

// Reads the raw bytes instead of parsing and formatting them, so the base runs use the example as
// shipped and do not depend on the writer under test.
std::string seattleText() {
  std::ifstream f(kSeattle + "/SEATTLE.STA", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Three hundred years average out most of the chance differences between the runs, which is what
// makes tolerances of 0.2 C and 3% workable. The last field of the row is blank, so the wet days
// must stay put and the extra 10% has to come from larger amounts.
TEST(ScenarioThroughKova, WarmerAndWetterComesOutAsAsked) {
  constexpr int kYears = 300;
  RunDirectory base("scenario-base"), warm("scenario-warm");
  seattleDirectory(base, kYears, seattleText());
  seattleDirectory(warm, kYears, changedSeattle("all,2,2,1.10,"));
  const Climate a = generatedClimate(base), b = generatedClimate(warm);
  EXPECT_NEAR(b.tmax - a.tmax, 2.0, 0.2);
  EXPECT_NEAR(b.tmin - a.tmin, 2.0, 0.2);
  EXPECT_NEAR(b.annualPrecipitation / a.annualPrecipitation, 1.10, 0.03 * 1.10);
  EXPECT_NEAR(b.wetDays / a.wetDays, 1.0, 0.03);
}

// The counterpart to the case above: the wet days drop by a fifth and the total holds, so this
// fails if the amounts per wet day are not raised to make up for it.
TEST(ScenarioThroughKova, FewerWetDaysKeepTheTotalWhenAskedTo) {
  constexpr int kYears = 300;
  RunDirectory base("scenario-base"), dry("scenario-dry");
  seattleDirectory(base, kYears, seattleText());
  seattleDirectory(dry, kYears, changedSeattle("all,0,0,1.0,0.8"));
  const Climate a = generatedClimate(base), b = generatedClimate(dry);
  EXPECT_NEAR(b.wetDays / a.wetDays, 0.8, 0.03 * 0.8);
  EXPECT_NEAR(b.annualPrecipitation / a.annualPrecipitation, 1.0, 0.03);
  EXPECT_NEAR(b.tmax - a.tmax, 0.0, 0.2);
}

// Two temperature shifts times three factors give six runs, with the factor changing fastest: G001
// to G003 have no shift, G004 to G006 have 2 C. The result is copied elsewhere before it runs,
// which shows that the directory needs nothing from where it was made.
TEST(ScenarioGrid, WritesAWorkingDirectoryThatRunsEveryCombination) {
  RunDirectory grid("scenario-grid");
  const std::string out = (grid.path() / "grid").string();
  std::ostringstream o, e;
  ASSERT_EQ(runStatsTool({"scenario", kSeattle + "/SEATTLE.STA", out, "--grid", "--site", kSeattle + "/SEATTLE.SIT",
                          "--wind", kSeattle + "/SEATTLE.WND", "--temperature-delta", "0,2",
                          "--precipitation-factor", "0.9,1,1.1"},
                         o, e),
            0)
      << e.str();
  EXPECT_NE(o.str().find("every run is on realization 1 of the PCG32 streams: the runs draw the same random numbers"),
            std::string::npos)
      << o.str();
  RunDirectory dir("scenario-grid-run");
  dir.copyFrom(out);
  std::vector<std::string> site = dir.lines("SEATTLE.SIT");
  site[3].replace(0, 4, "   2");
  dir.write("SEATTLE.SIT", site);
  RunDirectory::Result r = dir.run();
  ASSERT_EQ(r.exitStatus, 0) << r.standardError;
  const std::vector<std::string> runs = dir.lines("KOVARUN.DAT");
  // Seven lines for six runs; the checks cover the first and the sixth. In the table the seventh
  // line is the sixth run, because a header comes first.
  ASSERT_EQ(runs.size(), 7u);
  EXPECT_EQ(runs[0], "'G001' 1 1 1 1 PCG32");
  EXPECT_EQ(runs[5], "'G006' 1 6 1 1 PCG32");
  const std::vector<std::string> table = dir.lines("GRID.CSV");
  ASSERT_EQ(table.size(), 7u);
  EXPECT_EQ(table[6], "G006,G006.STA,2,2,1.1,1,1");
  for (int k = 1; k <= 6; ++k) {
    const std::string name = "G00" + std::to_string(k);
    EXPECT_TRUE(dir.exists(name + ".DLY")) << name;
    const StatisticsFile s = readStatisticsFile((dir.path() / (name + ".STA")).string());
    // Rebuilds the change from the run number: for k = 5 the shift is 2 and the factor has index 4
    // % 3 = 1, which is 1.0.
    const float tf = k <= 3 ? 0.0f : 2.0f, pf = std::array{0.9f, 1.0f, 1.1f}[static_cast<size_t>((k - 1) % 3)];
    EXPECT_FLOAT_EQ(s.line(kTmaxLine)[1], 8.229f + tf) << name;
    EXPECT_FLOAT_EQ(s.line(kPrecipitationLine)[1], 116.5f * pf) << name;
  }
}

// The grid's runs share one realization: a temperature shift leaves every
// wet day and amount as it was and moves every day's maximum by the shift,
// so two scenarios differ by their change and not by sampling noise.
// Another realization is other weather.
TEST(ScenarioGrid, RunsShareOneRealizationSoTheirComparisonsArePaired) {
  // Builds a grid from a three-year Seattle site, runs it and returns the daily output of its two
  // runs, without and with the 2 C shift. The site is edited before the command is called, because
  // the grid takes its own copy of it.
  auto grid = [](const std::string& name, const std::vector<std::string>& more) {
    RunDirectory source(name + "-source");
    source.copyFrom(kSeattle);
    std::vector<std::string> site = source.lines("SEATTLE.SIT");
    site[3].replace(0, 4, "   3");
    source.write("SEATTLE.SIT", site);
    const std::string out = (source.path() / "grid").string();
    std::vector<std::string> arguments = {"scenario", kSeattle + "/SEATTLE.STA", out, "--grid", "--site",
                                          (source.path() / "SEATTLE.SIT").string(), "--wind",
                                          kSeattle + "/SEATTLE.WND", "--temperature-delta", "0,2"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    std::ostringstream o, e;
    EXPECT_EQ(runStatsTool(arguments, o, e), 0) << e.str();
    RunDirectory dir(name);
    dir.copyFrom(out);
    EXPECT_EQ(dir.run().exitStatus, 0);
    return std::pair{readDailyOutput((dir.path() / "G001.DLY").string()),
                     readDailyOutput((dir.path() / "G002.DLY").string())};
  };
  const auto [base, warmer] = grid("scenario-paired", {});
  // Equal lengths are asserted before the loop indexes both series, and the lower bound of 1000
  // days keeps the loop from passing on a nearly empty one.
  ASSERT_EQ(base.dates.size(), warmer.dates.size());
  ASSERT_GT(base.dates.size(), 1000u);
  const auto& p0 = base.column(DailyColumn::kPrecipitation);
  const auto& p2 = warmer.column(DailyColumn::kPrecipitation);
  const auto& t0 = base.column(DailyColumn::kTmax);
  const auto& t2 = warmer.column(DailyColumn::kTmax);
  double largestGap = 0.0;
  for (size_t k = 0; k < base.dates.size(); ++k) {
    ASSERT_EQ(p0[k], p2[k]) << isoDate(base.dates[k]);
    // Tracks the worst day, not the mean, since paired runs must differ by the shift on each
    // single day. The slack of 0.05 is for values that have passed through the text of the daily
    // file.
    largestGap = std::max(largestGap, std::fabs(static_cast<double>(*t2[k] - *t0[k]) - 2.0));
  }
  EXPECT_LT(largestGap, 0.05);

  // Changes both the realization and the kind of stream. The two runs of this grid must still be
  // paired with each other, but no longer with the first grid.
  const auto [other, otherWarmer] = grid("scenario-paired-other", {"--realization", "2", "--streams", "minstd"});
  ASSERT_EQ(other.dates.size(), base.dates.size());
  size_t sameWetness = 0;
  for (size_t k = 0; k < base.dates.size(); ++k) {
    ASSERT_EQ(other.column(DailyColumn::kPrecipitation)[k], otherWarmer.column(DailyColumn::kPrecipitation)[k]);
    if ((*p0[k] >= 0.1f) == (*other.column(DailyColumn::kPrecipitation)[k] >= 0.1f)) ++sameWetness;
  }
  // Independent Seattle days agree on wet or dry on about 55% of days.
  EXPECT_LT(static_cast<double>(sameWetness) / static_cast<double>(base.dates.size()), 0.65);
}

// Neither case names a realization, so both also show that 1 is the default. The site lines have
// fields of four columns: the first asks for 4 generator cycles in its seventh field, and the
// second for 301 years, one more than the limit in the message. A refusal must come before the
// output directory is created.
TEST(ScenarioGrid, RefusesASiteThatCannotCarryTheRealization) {
  struct Case {
    const char* siteLine;
    std::vector<std::string> options;
    int status;
    std::string expected;
  };
  const Case cases[] = {
      {"   32012   1   1   0   0   4   0", {}, kExitInputError,
       "SEATTLE.SIT, line 4: the site file asks for 4 generator cycles, which realization 1 of the grid replaces"},
      {" 3012012   1   1   0   0   0   0", {"--streams", "minstd"}, kExitUsageError,
       "--realization 1: realizations of the MINSTD streams allow runs of at most 300 years"},
  };
  for (const Case& c : cases) {
    RunDirectory source("scenario-grid-refused");
    source.copyFrom(kSeattle);
    std::vector<std::string> site = source.lines("SEATTLE.SIT");
    site[3] = c.siteLine;
    source.write("SEATTLE.SIT", site);
    const std::string out = (source.path() / "grid").string();
    std::vector<std::string> arguments = {"scenario", kSeattle + "/SEATTLE.STA", out, "--grid", "--site",
                                          (source.path() / "SEATTLE.SIT").string(), "--wind",
                                          kSeattle + "/SEATTLE.WND"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    std::ostringstream o, e;
    EXPECT_EQ(runStatsTool(arguments, o, e), c.status) << c.expected;
    EXPECT_NE(e.str().find(c.expected), std::string::npos) << e.str();
    EXPECT_FALSE(std::filesystem::exists(out)) << c.expected;
  }
  // Without a realization the runs keep the site's generator cycles.
  RunDirectory source("scenario-grid-cycles");
  source.copyFrom(kSeattle);
  std::vector<std::string> site = source.lines("SEATTLE.SIT");
  site[3] = "   22012   1   1   0   0   4   0";
  source.write("SEATTLE.SIT", site);
  const std::string out = (source.path() / "grid").string();
  std::ostringstream o, e;
  ASSERT_EQ(runStatsTool({"scenario", kSeattle + "/SEATTLE.STA", out, "--grid", "--site",
                          (source.path() / "SEATTLE.SIT").string(), "--wind", kSeattle + "/SEATTLE.WND",
                          "--realization", "0"},
                         o, e),
            0)
      << e.str();
  EXPECT_NE(o.str().find("no run names a realization"), std::string::npos) << o.str();
  RunDirectory dir("scenario-grid-cycles-run");
  dir.copyFrom(out);
  // Without a realization the row ends after three numbers; compare the row ending in 1 PCG32 in
  // the test of the six runs.
  EXPECT_EQ(dir.lines("KOVARUN.DAT")[0], "'G001' 1 1 1");
  EXPECT_EQ(dir.run().exitStatus, 0);
}

// The station's own generated output serves as the measured record, so it has to be run once
// before the grid is built.
TEST(ScenarioGrid, TakesTheMeasuredDailyWeatherFileAlong) {
  RunDirectory source("scenario-grid-measured");
  seattleDirectory(source, 2, seattleText());
  ASSERT_EQ(source.run().exitStatus, 0);
  std::vector<std::string> site = source.lines("SEATTLE.SIT");
  site[3].replace(20, 4, "   1");  // precipitation from the measured file
  site.resize(5);
  site.push_back("OBSERVED.DLY");
  source.write("SEATTLE.SIT", site);
  source.write("OBSERVED.DLY", source.lines("SEATTLE.DLY"));
  const std::string out = (source.path() / "grid").string();
  std::ostringstream o, e;
  ASSERT_EQ(runStatsTool({"scenario", (source.path() / "SEATTLE.STA").string(), out, "--grid", "--site",
                          (source.path() / "SEATTLE.SIT").string(), "--wind", (source.path() / "SEATTLE.WND").string(),
                          "--temperature-delta", "1"},
                         o, e),
            0)
      << e.str();
  RunDirectory grid("scenario-grid-measured-run");
  grid.copyFrom(out);
  ASSERT_TRUE(grid.exists("OBSERVED.DLY"));
  ASSERT_EQ(grid.run().exitStatus, 0);
  const std::vector<std::string> measured = source.lines("SEATTLE.DLY"), run = grid.lines("G001.DLY");
  ASSERT_EQ(run.size(), measured.size());
  // Columns 33 to 38 hold the precipitation. They must match the measured file on each line
  // although the grid shifts the temperatures by 1 C. Lines shorter than 32 characters would make
  // substr throw.
  for (size_t k = 0; k < run.size(); ++k) ASSERT_EQ(run[k].substr(32, 6), measured[k].substr(32, 6)) << k;
}

// The file names are placeholders that the test does not create, and the status expected is the
// one for usage mistakes, so the options have to be checked before any file is opened. The
// realization cases sit at the edges: 736 is one past the 735 available, and 0 means no
// realization, which leaves a choice of streams without effect.
TEST(ScenarioCommand, UsageMistakes) {
  struct Case {
    std::vector<std::string> arguments;
    std::string expected;
  };
  const Case cases[] = {
      {{"scenario", "a.sta", "b.sta"}, "scenario needs --changes FILE"},
      {{"scenario", "a.sta"}, "expected STATS_IN and STATS_OUT"},
      {{"scenario", "a.sta", "dir", "--grid", "--site", "s"}, "--grid needs --site and --wind"},
      {{"scenario", "a.sta", "b.sta", "--changes", "c", "--tmax-delta", "1"},
       "lists of values, --site, --wind, --realization and --streams go with --grid"},
      {{"scenario", "a.sta", "b.sta", "--changes", "c", "--realization", "2"}, "go with --grid"},
      {{"scenario", "a.sta", "d", "--grid", "--site", "s", "--wind", "w", "--realization", "736", "--streams", "minstd"},
       "--realization 736: the MINSTD streams hold 735 realizations"},
      {{"scenario", "a.sta", "d", "--grid", "--site", "s", "--wind", "w", "--realization", "-1"},
       "--realization takes a whole number of at least 0"},
      {{"scenario", "a.sta", "d", "--grid", "--site", "s", "--wind", "w", "--realization", "0", "--streams", "pcg32"},
       "--streams goes with a realization of 1 or more"},
      {{"scenario", "a.sta", "d", "--grid", "--site", "s", "--wind", "w", "--streams", "mt"},
       "--streams takes pcg32 or minstd, not 'mt'"},
      {{"scenario", "a.sta", "d", "--grid", "--site", "s", "--wind", "w", "--tmax-delta", "1", "--temperature-delta", "1"},
       "--temperature-delta replaces"},
      {{"scenario", "a.sta", "d", "--grid", "--site", "s", "--wind", "w", "--precipitation-factor", "1,0"},
       "takes factors above 0"},
      {{"scenario", "a.sta", "d", "--grid", "--site", "s", "--wind", "w", "--temperature-delta", "1e39"},
       "--temperature-delta 1e39 is too large for a 32-bit real"},
      {{"scenario", "a.sta", "d", "--grid", "--site", "s", "--wind", "w", "--tmax-delta", "0,400"},
       "--tmax-delta 400 C is out of range"},
  };
  for (const Case& c : cases) {
    std::ostringstream out, err;
    EXPECT_EQ(runStatsTool(c.arguments, out, err), kExitUsageError) << c.expected;
    EXPECT_NE(err.str().find(c.expected), std::string::npos) << err.str();
  }
  // Asking for help is not a mistake: the usage text goes to the normal output and the status is
  // 0.
  std::ostringstream out, err;
  EXPECT_EQ(runStatsTool({"scenario", "--help"}, out, err), 0);
  EXPECT_NE(out.str().find("usage: kova-stats scenario STATS_IN STATS_OUT --changes CHANGES.csv"), std::string::npos);
}

}  // namespace
}  // namespace kova::stats
