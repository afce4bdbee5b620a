#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/stats/analysis/extremes.h"
#include "tools/stats/analysis/hypothesis_tests.h"
#include "tools/stats/analysis/period_totals.h"
#include "tools/stats/analysis/spells.h"
#include "tools/stats/series/observed_series.h"

namespace kova::stats {

// The hydrological checks of a generated series against an observed one:
// wet and dry spells by season, distribution tests by month, means and
// variances, annual maxima and return levels. Month 13 of a by-month table
// is the whole year.
inline constexpr int kYearRow = 13;
inline constexpr std::array<double, 4> kReturnPeriods = {2.0, 5.0, 10.0, 20.0};

struct SpellComparison {
  SpellStatistics observed, generated;
  SpellDistribution observedLengths, generatedLengths;  // Kaplan-Meier, censored spells taken in
  std::optional<TestResult> ks;                          // of the lengths
};

// A two-sample Kolmogorov-Smirnov test with the sizes of its samples.
struct KsComparison {
  long observedCount = 0, generatedCount = 0;
  std::optional<TestResult> test;
};

struct DistributionTests {
  KsComparison wetAmounts, tmax, tmin;
};

struct MomentComparison {
  SampleMoments observed, generated;
  std::optional<WelchResult> t;
  std::optional<TestResult> f;
};

// A quantity whose mean and variance are tested, month by month and for the
// year: daily temperatures (all days of the month pooled over the years;
// the year row pools every day) or totals of complete months and years.
struct MomentTable {
  std::string label;        // TMX, TMN, PRCP, DAYP
  std::string description;  // what one value of the samples is, with its unit
  int decimals = 2;
  std::array<MomentComparison, kYearRow> rows;  // [month - 1]; [12] the year
};

struct AnnualMaxima {
  std::vector<double> maxima;  // of the complete years, in year order
  std::optional<GumbelFit> fit;
  std::optional<double> largestDaily;  // of every day of the series
};

struct ValidationResults {
  SeriesCalendar observedCalendar = SeriesCalendar::kGregorian, generatedCalendar = SeriesCalendar::kGregorian;
  // [0] dry spells, [1] wet spells; by period (seasons, then the year).
  std::array<std::array<SpellComparison, kPeriods>, 2> spells;
  int observedSpellsLeftOut = 0, generatedSpellsLeftOut = 0;  // first day not seen
  int observedSpellsCensored = 0, generatedSpellsCensored = 0;
  SpellLengths observedChain, generatedChain;  // mean lengths from the day-to-day transitions
  std::array<DistributionTests, kYearRow> distributions;  // [month - 1]; [12] the year
  std::vector<MomentTable> moments;                       // TMX, TMN, PRCP, DAYP
  AnnualMaxima observedMaxima, generatedMaxima;
  int observedCompleteYears = 0, generatedCompleteYears = 0;
  std::vector<double> observedWetAmounts, generatedWetAmounts;  // every wet day, sorted
};

ValidationResults validateSeries(const ObservedSeries& observed, const ObservedSeries& generated);

// The q-quantile (0 <= q <= 1) of sorted values by linear interpolation
// between order statistics: position q (n - 1) counted from 0.
// REQUIRES: `sorted` is not empty and ascending.
double quantile(const std::vector<double>& sorted, double q);

}  // namespace kova::stats
