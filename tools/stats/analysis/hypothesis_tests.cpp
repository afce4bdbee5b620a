/*
 * Two-sample tests that compare means, variances and whole distributions. The Welch and F tests
 * work from sample moments computed beforehand, while the Kolmogorov-Smirnov test takes the raw
 * values, since it needs their order. Each test returns nothing when its statistic would be
 * undefined; otherwise the statistic goes to a p-value function, which for t and F wraps
 * Boost.Math.
 */
#include "tools/stats/analysis/hypothesis_tests.h"

#include <algorithm>
#include <boost/math/distributions/fisher_f.hpp>
#include <boost/math/distributions/students_t.hpp>
#include <cmath>
#include <exception>
#include <limits>
#include <numbers>

namespace kova::stats {

SampleMoments sampleMoments(const std::vector<double>& values) {
  SampleMoments m;
  m.n = static_cast<long>(values.size());
  if (m.n == 0) return m;
  double sum = 0.0;
  for (double v : values) sum += v;
  m.mean = sum / static_cast<double>(m.n);
  // A single value leaves the variance at 0, so the tests check n as well as the variance.
  if (m.n >= 2) {
    // Two passes: the deviations from the mean, not sums of squares, keep
    // the digits of a small spread around a large mean.
    double squares = 0.0;
    for (double v : values) squares += (v - m.mean) * (v - m.mean);
    m.variance = squares / static_cast<double>(m.n - 1);
  }
  return m;
}

// Boost.Math reports a domain or evaluation error by throwing; a p-value
// that cannot be computed is NaN instead, printed as such, never a stop.
template <typename Compute>
double guarded(Compute compute) {
  try {
    return compute();
  } catch (const std::exception&) {
    return std::numeric_limits<double>::quiet_NaN();
  }
}

double studentTTwoSidedP(double t, double degreesOfFreedom) {
  return guarded([&] {
    boost::math::students_t distribution(degreesOfFreedom);
    // The complement computes the upper tail directly; 1 - cdf would lose a small p-value to
    // cancellation. At t = 0 the tail is 0.5 and p is 1.
    return std::min(1.0, 2.0 * boost::math::cdf(boost::math::complement(distribution, std::fabs(t))));
  });
}

double fisherFTwoSidedP(double f, double numeratorDf, double denominatorDf) {
  return guarded([&] {
    boost::math::fisher_f distribution(numeratorDf, denominatorDf);
    double below = boost::math::cdf(distribution, f);
    double above = boost::math::cdf(boost::math::complement(distribution, f));
    return std::min(1.0, 2.0 * std::min(below, above));
  });
}

std::optional<WelchResult> welchTTest(const SampleMoments& a, const SampleMoments& b) {
  if (a.n < 2 || b.n < 2) return std::nullopt;
  const double ea = a.variance / static_cast<double>(a.n), eb = b.variance / static_cast<double>(b.n);
  if (ea + eb <= 0.0) return std::nullopt;
  WelchResult r;
  r.statistic = (b.mean - a.mean) / std::sqrt(ea + eb);
  // Two samples of 10 with equal variances give 4e^2 / (2e^2 / 9) = 18 degrees of freedom. If one
  // variance is 0, the result is the other sample's n - 1.
  r.degreesOfFreedom = (ea + eb) * (ea + eb) /
                       (ea * ea / static_cast<double>(a.n - 1) + eb * eb / static_cast<double>(b.n - 1));
  r.pValue = studentTTwoSidedP(r.statistic, r.degreesOfFreedom);
  return r;
}

std::optional<TestResult> varianceFTest(const SampleMoments& a, const SampleMoments& b) {
  if (a.n < 2 || b.n < 2 || a.variance <= 0.0 || b.variance <= 0.0) return std::nullopt;
  TestResult r;
  r.statistic = b.variance / a.variance;
  // The degrees of freedom follow the ratio: b is the numerator, so its n - 1 comes first.
  r.pValue = fisherFTwoSidedP(r.statistic, static_cast<double>(b.n - 1), static_cast<double>(a.n - 1));
  return r;
}

double kolmogorovSurvival(double lambda) {
  if (lambda <= 0.0) return 1.0;
  constexpr double kTiny = 1e-17;
  if (lambda >= 1.0) {
    double sum = 0.0, sign = 1.0;
    for (int k = 1; k <= 100; ++k) {
      double term = std::exp(-2.0 * k * k * lambda * lambda);
      sum += sign * term;
      // At lambda = 1 the terms are exp(-2), exp(-8), exp(-18) and so on; the fifth ends the loop
      // and the result is about 0.27.
      if (term < kTiny) break;
      sign = -sign;
    }
    return std::clamp(2.0 * sum, 0.0, 1.0);
  }
  const double pi = std::numbers::pi;
  double sum = 0.0;
  for (int k = 1; k <= 100; ++k) {
    double odd = 2.0 * k - 1.0;
    double term = std::exp(-odd * odd * pi * pi / (8.0 * lambda * lambda));
    sum += term;
    // For a very small lambda the first term underflows to 0 and so does the sum, so the relative
    // test cannot succeed; the test for 0 ends the loop and the result is 1.
    if (term < kTiny * sum || term == 0.0) break;
  }
  return std::clamp(1.0 - std::sqrt(2.0 * pi) / lambda * sum, 0.0, 1.0);
}

double kolmogorovSmirnovStatistic(std::vector<double> a, std::vector<double> b) {
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  const double na = static_cast<double>(a.size()), nb = static_cast<double>(b.size());
  size_t i = 0, j = 0;
  double d = 0.0;
  // Stopping when one sample is used up loses nothing: its distribution function is then 1 and the
  // other can only rise towards it. For {1, 2} and {2, 3} the differences are 0.5 at 1 and 0.5 at
  // 2, so D = 0.5.
  while (i < a.size() && j < b.size()) {
    const double x = std::min(a[i], b[j]);
    while (i < a.size() && a[i] == x) ++i;
    while (j < b.size() && b[j] == x) ++j;
    d = std::max(d, std::fabs(static_cast<double>(i) / na - static_cast<double>(j) / nb));
  }
  return d;
}

std::optional<TestResult> kolmogorovSmirnovTest(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.empty() || b.empty()) return std::nullopt;
  TestResult r;
  r.statistic = kolmogorovSmirnovStatistic(a, b);
  const double na = static_cast<double>(a.size()), nb = static_cast<double>(b.size());
  // With 100 values in each sample the scale is sqrt(50) = 7.07, so D = 0.2 gives lambda = 1.41
  // and p of about 0.037.
  r.pValue = kolmogorovSurvival(std::sqrt(na * nb / (na + nb)) * r.statistic);
  return r;
}

}  // namespace kova::stats
