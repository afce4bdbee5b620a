#pragma once

#include <optional>
#include <vector>

namespace kova::stats {

// Two-sample tests of an observed sample against a generated one, in
// double precision (statistics of series, not generator arithmetic). The
// t and F distributions are Boost.Math's; the Kolmogorov distribution is
// the series below.

struct TestResult {
  double statistic = 0.0;
  double pValue = 1.0;  // two-sided
};

// Sample size, mean and variance (divisor n - 1).
struct SampleMoments {
  long n = 0;
  double mean = 0.0;
  double variance = 0.0;
};
SampleMoments sampleMoments(const std::vector<double>& values);

// Welch's t-test of equal means: t = (mean b - mean a) / sqrt(va/na + vb/nb)
// with the Welch-Satterthwaite degrees of freedom. Empty when a sample has
// fewer than two values or both variances are 0.
struct WelchResult : TestResult {
  double degreesOfFreedom = 0.0;
};
std::optional<WelchResult> welchTTest(const SampleMoments& a, const SampleMoments& b);

// F-test of equal variances: F = variance b / variance a on (nb - 1, na - 1)
// degrees of freedom; p = 2 min(P(F' <= F), P(F' >= F)). Empty when a sample
// has fewer than two values or a variance is 0.
std::optional<TestResult> varianceFTest(const SampleMoments& a, const SampleMoments& b);

// Two-sided p-values of a t statistic and an F ratio.
double studentTTwoSidedP(double t, double degreesOfFreedom);
double fisherFTwoSidedP(double f, double numeratorDf, double denominatorDf);

// P(K > lambda) for the Kolmogorov distribution, the limit of sqrt(n) D_n:
// 2 sum_k (-1)^(k-1) exp(-2 k^2 lambda^2) for lambda >= 1, and one minus
// sqrt(2 pi) / lambda sum_k exp(-(2k-1)^2 pi^2 / (8 lambda^2)) below, where
// that series converges faster. Both are summed until the terms vanish.
double kolmogorovSurvival(double lambda);

// The two-sample Kolmogorov-Smirnov statistic D = max |Fa(x) - Fb(x)| over
// the empirical distribution functions; tied values are stepped over
// together. REQUIRES: both samples are non-empty.
double kolmogorovSmirnovStatistic(std::vector<double> a, std::vector<double> b);

// D and its asymptotic p-value Q(sqrt(na nb / (na + nb)) D). For discrete
// values (spell lengths, amounts to a tenth of a millimetre) the p-value is
// conservative. Empty when a sample is empty.
std::optional<TestResult> kolmogorovSmirnovTest(const std::vector<double>& a, const std::vector<double>& b);

}  // namespace kova::stats
