#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/stats/analysis/extreme_value.h"
#include "tools/stats/analysis/peaks_over_threshold.h"
#include "tools/stats/series/observed_series.h"

namespace kova::stats {

// The rainfall checks of a generated series against an observed one:
// wet-day amount quantiles by season, annual maxima of 1-, 3- and 5-day
// totals with GEV return levels, spell quantiles and the share of 1-day
// spells by season, and the longest spell of blocks of the observed
// record's length against the observed longest. Every generated value has a
// band: the 5 % and 95 % of the same quantity over the generated blocks of
// the observed record's length (calendar years of the generated series, in
// order). Where the issue of fitted rainfall sets a target, the row says
// whether it is met: within `tolerance` of the observed value, or within
// the observed value's standard error where that is wider.
//
// A record can be too short to estimate a statistic at all: the 99th
// percentile of 40 spells lies beyond the sample's largest value as often
// as not, and the order statistics give it no standard error
// (quantileEstimable). Such a row is judged like for like instead: met
// when the observed value lies inside the central 90 % of the generated
// blocks (block percentile 5 to 95), and its standard error is the blocks'
// SD, a parametric bootstrap of the statistic at the record's length
// (Efron and Tibshirani 1993, An Introduction to the Bootstrap, ch. 6).
struct RainfallRow {
  std::string quantity, period;
  std::optional<double> observed, generated;
  std::optional<double> observedError;             // the observed value's standard error
  std::optional<double> blockLow, blockHigh;       // 5 % and 95 % of the generated blocks
  std::optional<double> blockPercentile;           // % of generated blocks below the observed value
  std::optional<double> blockMedian;               // the median of the generated blocks
  bool tooShort = false;  // judged by the block percentile; observedError is the blocks' SD
  std::optional<double> tolerance;                 // relative (0.05) or, for shares, absolute points
  bool absoluteTolerance = false;
  std::optional<bool> met;
};

struct ReturnLevelRow {
  int days = 1;     // of the totals
  double years = 0;  // the return period
  std::optional<ReturnLevel> observed, generated;  // 90 % intervals
  std::optional<ReturnLevel> observedDelta;        // peaks over threshold: the delta method's interval
  std::optional<double> blockLow, blockHigh;       // 5 % and 95 % of the generated blocks' levels
  std::optional<bool> met;  // the generated level inside the observed interval (the target's rows)
};

// The peaks-over-threshold fits of one total's both sides.
struct PeaksFitRow {
  int days = 1;
  std::optional<PeaksOverThreshold> observed, generated;
};

// The return-level target: the generated 20-year 1- and 5-day levels
// inside the 90 % interval of the observed peaks-over-threshold fit, which
// a record of a few years supports (the GEV needs five annual maxima and
// gives a useful interval from about twenty), by profile likelihood. The
// generated levels are fitted the same way, on the whole generated series
// (their interval by the delta method).
struct RainfallComparison {
  int observedYears = 0, generatedYears = 0, blocks = 0;
  std::vector<RainfallRow> rows;
  std::vector<ReturnLevelRow> returnLevels;  // GEV on annual maxima
  std::vector<PeaksFitRow> peaksFits;
  std::vector<ReturnLevelRow> peaksLevels;   // peaks over threshold: the target
};

// About five independent events a year above the threshold: twenty at a
// four-year record, more than the ten a GPD fit needs, and well above the
// 1.65 a year from which peaks over a threshold estimate return levels
// better than annual maxima (Cunnane 1973).
inline constexpr double kPeaksPerYear = 5.0;

RainfallComparison compareRainfall(const ObservedSeries& observed, const ObservedSeries& generated);

// The report's section and its CSV rows (table "rainfall"; a row's band and
// standard error follow it as rows of their own, the statistic column
// holding the block percentile).
std::string formatRainfallReport(const RainfallComparison& comparison);
std::string formatRainfallCsvRows(const RainfallComparison& comparison);

// The sample quantile at p by linear interpolation between order
// statistics (Hyndman and Fan's type 7); empty for no values.
std::optional<double> sampleQuantile(std::vector<double> values, double p);
// The distribution-free standard error of that quantile: half the spread
// of the order statistics n p -+ sqrt(n p (1 - p)); empty where
// quantileEstimable says the sample cannot give one.
std::optional<double> quantileStandardError(std::vector<double> values, double p);
// Whether `count` values estimate the quantile at p with an error from
// their order statistics: at least ten values, and both ranks
// n p -+ sqrt(n p (1 - p)) inside 1 .. n. The upper rank stays inside
// when n (1 - p) >= p, about one value expected beyond the quantile; with
// fewer the sample's largest value lies below the quantile more often than
// not (P = p^n), and an interval clamped to it says nothing about the
// quantile's error (David and Nagaraja 2003, Order Statistics, 7.1).
bool quantileEstimable(size_t count, double p);

// The largest total of `days` consecutive days that end in each complete
// year (every day of it has a precipitation value).
std::vector<double> annualMaximumTotals(const ObservedSeries& series, int days);

}  // namespace kova::stats
