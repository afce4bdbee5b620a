#pragma once

#include <optional>
#include <vector>

#include "tools/stats/analysis/extreme_value.h"
#include "tools/stats/series/observed_series.h"

namespace kova::stats {

// Return levels from the peaks of a daily series over a high threshold: the
// clusters of days above it taken as independent events (runs declustering,
// Coles 2001, section 5.3.2), their number a year as a Poisson rate and
// their excesses as a generalized Pareto sample (section 4.3). It is the
// fit a short record supports: four years give twenty-odd events where
// they give four annual maxima. Not for series whose events are not
// roughly stationary within the year's clusters (a trend, a changing
// threshold).
struct PeaksOverThreshold {
  double threshold = 0.0;
  int runLength = 1;          // values not above the threshold that end a cluster
  double years = 0.0;         // of values, at 365.25 a year
  long exceedances = 0;       // values above the threshold
  double rate = 0.0;          // cluster peaks a year
  std::vector<double> peaks;  // each cluster's largest value
  GpdFit excesses;            // of the peaks over the threshold
};

// Each cluster's largest value among `values` above `threshold`: a cluster
// ends after `runLength` values in a row that are not above it (NaN, a
// missing value, counts as not above).
std::vector<double> clusterPeaks(const std::vector<double>& values, double threshold, int runLength);

// The fit with the threshold the series itself sets: the lowest of its
// values above which the clusters number at most `peaksPerYear` a year
// (found without a sorted copy of the values: a series may be long).
// Empty below 10 peaks (the GPD fit's least) or without a fit. The shape
// is kept from -0.5 up (below, the estimates are not regular).
std::optional<PeaksOverThreshold> fitPeaksOverThreshold(const std::vector<double>& values, int runLength,
                                                        double peaksPerYear);
// The same at a given threshold.
std::optional<PeaksOverThreshold> fitPeaksOverThresholdAt(const std::vector<double>& values, int runLength,
                                                          double threshold);

// The level exceeded by one event in `years` on average, u + sigma / xi
// ((years rate)^xi - 1) (Coles 2001, eq. 4.13 with the rate of clusters in
// place of the rate of exceedances, section 5.3.2), and its interval at
// `confidence` by the delta method on (rate, sigma, xi), the rate's variance
// rate / years (Poisson), independent of the GPD's (eq. 4.15).
ReturnLevel peaksReturnLevel(const PeaksOverThreshold& fit, double years, double confidence);
double peaksLevel(double threshold, double rate, double scale, double shape, double years);

// The interval by profile likelihood instead (Coles 2001, sections 2.6.6
// and 4.3.4): the levels x whose profile deviance, 2 (the least negative
// log-likelihood of the excesses with sigma set by x and the rate, less
// the fit's), is at most the chi-squared(1) quantile at `confidence`; the
// rate is held at its estimate, whose error is small beside the shape's.
// A short record's interval is skewed toward high levels where the delta
// method's is not, and it is there where the delta method has none (a
// shape on its least, -1). A bound is empty when the deviance stays below
// the quantile over the levels searched (up to the level plus 100 times the
// delta method's standard error); the lower bound stops at the threshold.
ReturnLevel peaksProfileReturnLevel(const PeaksOverThreshold& fit, double years, double confidence);

// The totals of `days` consecutive days ending on each day of the series,
// NaN where one of those days has no precipitation or is not in the
// series (a gap in its dates).
std::vector<double> runningTotals(const ObservedSeries& series, int days);
// The same over days [first, last) of a series held as each day's amount
// (NaN where missing) and whether a gap in the dates comes before it.
std::vector<double> runningTotals(const std::vector<float>& amounts, const std::vector<bool>& gapBefore, size_t first,
                                  size_t last, int days);

}  // namespace kova::stats
