#pragma once

#include <array>
#include <string>
#include <vector>

#include "tools/stats/analysis/monthly_summary.h"
#include "tools/stats/series/observed_series.h"

namespace kova::stats {

// What a record's monthly statistics are known to: their standard errors
// from the spread of the yearly values, and the estimates shrunk by them.
//
// A record's days are not independent (a wet week, a warm month), so the
// errors come from the years: each (year, month) of the record is a block,
// and a statistic that is a ratio of sums over the blocks (a mean, a
// proportion) has the ratio estimator's linearized standard error
//   SE(R)^2 = k / (k - 1) * sum_i (a_i - R b_i)^2 / (sum_i b_i)^2,
// R = sum a_i / sum b_i over the k blocks. With b_i = 1 it is the standard
// error of the mean of the yearly values.

// The standard error of sum(a) / sum(b) from the blocks' numerators and
// denominators; 0 with fewer than two blocks or no denominator.
double ratioStandardError(const std::vector<double>& numerators, const std::vector<double>& denominators);

// Standard errors of the statistics file's monthly fields as summarizeMonthly
// takes them from a series (index 0 is January). 0 where the record gives
// none (a month of fewer than two years).
struct StatisticErrors {
  std::array<double, 12> wetDays{}, precipitation{}, pww{};
  std::array<double, 12> tmx{}, tmn{}, sdmx{}, sdmn{};
  std::array<int, 12> years{};  // the blocks behind each month
  double priorFreedom = 0;      // the pooled errors' weight (moderatedErrors); 0: each month's own
};

// Each month's error from its own years alone. With k years it has k - 1
// degrees of freedom: four years that happened to be alike give an error a
// third of the true one now and then.
StatisticErrors yearlyErrors(const ObservedSeries& series);

// The degrees of freedom the twelve months' pooled error counts for beside a
// month's own k - 1: half the weight for a 4-year record, under 10% from 30
// years (the WMO normals' base), so a long record keeps its own months.
inline constexpr double kPriorFreedom = 3.0;

// Moderated errors (Smyth 2004, section 3): each month's squared error in
// `units` pooled with the twelve months' mean, weighted by their degrees of
// freedom, se~^2 = u^2 (d0 s0^2 + d (se/u)^2) / (d0 + d), d = years - 1 and
// s0^2 the mean of (se/u)^2 over the months, weighted by d. `units` put the
// months on a scale where their errors are alike; a month with fewer than two
// years or a unit of 0 keeps its error and adds nothing to the pool.
std::array<double, 12> moderatedErrors(const std::array<double, 12>& errors, const std::array<double, 12>& units,
                                       const std::array<int, 12>& years, double priorFreedom);

// The errors every fitted-model use takes: yearlyErrors moderated by
// kPriorFreedom, the wet days, PW/W and precipitation in units of their error
// were the days independent (a mean's sd / sqrt(n)), the temperature moments
// in C (over the square root of the month's years).
StatisticErrors observedErrors(const ObservedSeries& series);

// The table init prints: each month's observed value and standard error.
std::string formatObservedErrors(const MonthlySummary& observed, const StatisticErrors& errors);

// Twelve monthly estimates shrunk toward their mean and first `harmonics`
// annual harmonics by how far their sampling errors explain their scatter
// around it: month m becomes smooth_m + w_m (x_m - smooth_m), with
// w_m = tau^2 / (tau^2 + se_m^2) and tau^2 the scatter the errors leave,
// max(0, sum (x - smooth)^2 / (12 - 2 harmonics - 1) - mean se^2) (the
// empirical Bayes estimator of Efron and Morris). A long record keeps its
// months; a short one's noise goes to the smooth cycle.
std::array<double, 12> shrunkTowardHarmonics(const std::array<double, 12>& values,
                                              const std::array<double, 12>& errors, int harmonics);

// How many of its standard errors a shrunk estimate may move from its
// observation (the limited translation of Efron and Morris 1972). The
// generated statistic is to stay within one observed standard error of the
// observation; the target takes 0.75 of it and leaves the rest to what the
// calibration cannot aim away: its own simulation's noise and that of the
// run it is used for (about 0.26 SE, two SDs, for a 4-year record, 1000
// calibration years and a 300-year run).
inline constexpr double kTranslationLimit = 0.75;

// `estimate` moved back to within `limit` standard errors of `observed`
// (`observed` itself when the error is 0).
double limitedTranslation(double estimate, double observed, double error, double limit);

// The calibration's targets under the fitted model: the observed wet-day
// fractions, PW/W and temperature moments (not the totals), each
// field's twelve months shrunk as above and then limited to
// kTranslationLimit standard errors from the observation (PW/D follows from
// the wet days and PW/W). Months or fields the observations leave blank
// stay as they are.
MonthlySummary shrunkTargets(const MonthlySummary& observed, const StatisticErrors& errors, int harmonics);

// What the calibration may still leave of each target's residual and keep
// the generated statistic within kTranslationLimit observed standard errors
// of the observation: that many errors less the target's own distance from
// it, never below 0. The calibration's convergence test takes these in
// place of the observed errors, so that a residual it meets by the error
// does not add to the shrinkage's move.
StatisticErrors calibrationAllowance(const MonthlySummary& observed, const MonthlySummary& targets,
                                     const StatisticErrors& errors);

}  // namespace kova::stats
