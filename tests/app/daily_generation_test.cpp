#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/run_directory.h"
#include "support/station_files.h"

namespace kova::testing {
namespace {

struct RunOutput {
  std::vector<std::string> out, dly, err;
};

RunOutput runStation(const std::string& name, const SiteRun& run) {
  RunDirectory dir(name);
  writeStation(dir, run);
  dir.write("KOVARUN.DAT", {"RUN 1 1 1", "END 0 0 0"});
  RunDirectory::Result result = dir.run();
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  return {dir.lines("RUN.OUT"), dir.lines("RUN.DLY"), dir.lines("RUN.ERR")};
}

// The calendar year of every year table: the month headers between the seed
// block and the summary table.
std::vector<int> yearTables(const std::vector<std::string>& out) {
  std::vector<int> years;
  bool inYears = false;
  for (size_t i = 0; i + 1 < out.size(); ++i) {
    if (out[i].find("GENERATOR SEEDS") != std::string::npos) inYears = true;
    if (out[i].find("SUMMARY TABLE") != std::string::npos) break;
    if (inYears && out[i].size() == 63 && out[i].substr(0, 59) == std::string(59, ' ') &&
        out[i + 1].rfind("          JAN", 0) == 0)
      years.push_back(std::atoi(out[i].c_str()));
  }
  return years;
}

std::string dateOf(const std::string& record) { return record.substr(0, 14); }

int trailerCount(const std::vector<std::string>& dly) {
  int n = 0;
  for (const std::string& r : dly) n += r.size() == 166 ? 1 : 0;
  return n;
}

void expectNoGarbage(const RunOutput& r) {
  for (const auto* lines : {&r.out, &r.dly, &r.err})
    for (const std::string& line : *lines) {
      EXPECT_EQ(line.find("NaN"), std::string::npos) << line;
      EXPECT_EQ(line.find("Inf"), std::string::npos) << line;
    }
}

// The summary table row with this label: twelve monthly values and the annual one.
std::vector<float> summaryRow(const std::vector<std::string>& out, const std::string& label) {
  size_t summary = 0;
  for (size_t i = 0; i < out.size(); ++i)
    if (out[i].find("SUMMARY TABLE") != std::string::npos) summary = i;
  for (size_t i = summary; i < out.size(); ++i) {
    if (out[i].size() < 5 || out[i].substr(1, 4) != label) continue;
    std::vector<float> values;
    for (int m = 1; m <= 13; ++m) values.push_back(std::strtof(out[i].substr(5 + 9 * (m - 1), 9).c_str(), nullptr));
    return values;
  }
  return {};
}

TEST(DailyGeneration, ZeroYearsWritesNoDayButStillTheSummaryAndMissingDaysLine) {
  RunOutput r = runStation("zero-years", {0, 1990, 1, 1});
  EXPECT_TRUE(r.dly.empty());
  EXPECT_TRUE(yearTables(r.out).empty());
  ASSERT_EQ(r.err.size(), 14u);  // header, twelve humidity lines, missing days
  EXPECT_EQ(r.err.back(), "     # MISSING DAYS--TEMP=        0  PRCP=        0");
  ASSERT_FALSE(summaryRow(r.out, " TMX").empty());
  EXPECT_FLOAT_EQ(summaryRow(r.out, " TMX")[0], 0.0f);
  expectNoGarbage(r);
}

TEST(DailyGeneration, OneYearFromFirstJanuary) {
  RunOutput r = runStation("one-year", {1, 1990, 1, 1});
  ASSERT_EQ(r.dly.size(), 365u);
  EXPECT_EQ(dateOf(r.dly.front()), "  1990   1   1");
  EXPECT_EQ(dateOf(r.dly.back()), "  1990  12  31");
  EXPECT_EQ(r.dly[14].size(), 166u);  // the trailer on 15 January
  EXPECT_EQ(r.dly[14].substr(79, 20), std::string(17, ' ') + "RUN");
  EXPECT_EQ(trailerCount(r.dly), 1);
  EXPECT_EQ(yearTables(r.out), std::vector<int>{1990});
  // One year: no spread between years, and MAX equals MIN.
  bool found = false;
  for (const std::string& line : r.out)
    if (line.rfind("     ANNUAL RAINFALL(MM)   MAX=", 0) == 0) {
      found = true;
      EXPECT_EQ(line.substr(30, 6), line.substr(43, 6)) << line;
      EXPECT_EQ(line.substr(line.size() - 5), "   0.") << line;
    }
  EXPECT_TRUE(found);
  expectNoGarbage(r);
}

TEST(DailyGeneration, LeapYearsConsideredAndIgnored) {
  RunOutput considered = runStation("leap-considered", {2, 1992, 1, 1, 0, 0, 0});
  RunOutput ignored = runStation("leap-ignored", {2, 1992, 1, 1, 0, 0, 1});
  EXPECT_EQ(considered.dly.size(), 366u + 365u);
  EXPECT_EQ(dateOf(considered.dly[59]), "  1992   2  29");
  EXPECT_EQ(ignored.dly.size(), 365u + 365u);
  EXPECT_EQ(dateOf(ignored.dly[59]), "  1992   3   1");
  EXPECT_EQ(yearTables(considered.out), (std::vector<int>{1992, 1993}));
}

TEST(DailyGeneration, StartInJulyFillsTheFirstHalfYearWithZeros) {
  RunOutput r = runStation("july", {1, 1990, 7, 15});
  ASSERT_EQ(r.dly.size(), 17u + 31u + 30u + 31u + 30u + 31u);
  EXPECT_EQ(dateOf(r.dly.front()), "  1990   7  15");
  EXPECT_EQ(trailerCount(r.dly), 0);
  // The first year table: January to June are zero, and the annual TMX is the
  // sum of the six simulated monthly means over 12.
  for (size_t i = 0; i < r.out.size(); ++i) {
    if (r.out[i].rfind("  TMX", 0) != 0 || r.out[i - 2].find("1990") == std::string::npos) continue;
    float sum = 0.0f;
    for (int m = 1; m <= 12; ++m) {
      float v = std::strtof(r.out[i].substr(5 + 9 * (m - 1), 9).c_str(), nullptr);
      if (m <= 6) {
        EXPECT_EQ(v, 0.0f);
      }
      sum += v;
    }
    float annual = std::strtof(r.out[i].substr(113, 9).c_str(), nullptr);
    EXPECT_NEAR(annual, sum / 12.0f, 0.006);
    return;
  }
  ADD_FAILURE() << "no year table";
}

TEST(DailyGeneration, TrailerOnlyWhenTheFirstYearReachesDayFifteen) {
  EXPECT_EQ(trailerCount(runStation("jan15", {2, 1990, 1, 15}).dly), 1);
  RunOutput late = runStation("jan16", {2, 1990, 1, 16});
  EXPECT_EQ(trailerCount(late.dly), 0);
  EXPECT_EQ(late.dly.size(), 350u + 365u);
}

TEST(DailyGeneration, StartBeyondTheYearsEndSkipsToTheNextYear) {
  // 40 December is day 374 of 1990: the first year simulates nothing.
  RunOutput r = runStation("beyond", {2, 1990, 12, 40});
  ASSERT_EQ(r.dly.size(), 365u);
  EXPECT_EQ(dateOf(r.dly.front()), "  1991   1   1");
  EXPECT_EQ(yearTables(r.out), std::vector<int>{1991});
  EXPECT_EQ(trailerCount(r.dly), 0);
}

TEST(DailyGeneration, ThirtyYearsReproduceTheStationStatistics) {
  RunOutput r = runStation("thirty", {30, 1961, 1, 1});
  EXPECT_EQ(yearTables(r.out).size(), 30u);
  const std::vector<std::string> stats = standardStatistics();
  auto input = [&](int line, int m) { return std::strtof(stats[line - 1].substr(10 * (m - 1), 10).c_str(), nullptr); };
  std::vector<float> tmx = summaryRow(r.out, " TMX"), tmn = summaryRow(r.out, " TMN"),
                     prcp = summaryRow(r.out, "PRCP");
  ASSERT_EQ(tmx.size(), 13u);
  // The daily means follow a line between neighbouring months, which lifts a
  // cold month between milder ones (January here by about 0.8 degrees); 30
  // years of sampling add a few tenths.
  float annualInput = 0.0f;
  for (int m = 1; m <= 12; ++m) {
    EXPECT_NEAR(tmx[m - 1], input(3, m), 1.2) << "TMX month " << m;
    EXPECT_NEAR(tmn[m - 1], input(4, m), 1.2) << "TMN month " << m;
    EXPECT_NEAR(prcp[m - 1], input(7, m), 0.25f * input(7, m)) << "PRCP month " << m;
    annualInput += input(7, m);
  }
  EXPECT_NEAR(prcp[12], annualInput, 0.06f * annualInput);
  expectNoGarbage(r);
}

}  // namespace
}  // namespace kova::testing
