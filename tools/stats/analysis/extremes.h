#pragma once

#include <optional>
#include <vector>

namespace kova::stats {

// A Gumbel (extreme value type I) distribution of annual maxima,
// F(x) = exp(-exp(-(x - location) / scale)).
struct GumbelFit {
  double location = 0.0;
  double scale = 0.0;
};

// Fit by the method of moments: scale = sqrt(6) s / pi and location =
// mean - 0.5772... scale (Euler's constant), s the sample standard deviation
// (divisor n - 1). Empty with fewer than two maxima or no spread.
std::optional<GumbelFit> fitGumbelByMoments(const std::vector<double>& maxima);

// The amount exceeded on average once in `years` years (years > 1):
// location - scale ln(-ln(1 - 1/years)).
double gumbelReturnLevel(const GumbelFit& fit, double years);

// The Gumbel reduced variate -ln(-ln(1 - 1/years)) of a return period, the
// x axis of a return-level plot on which a Gumbel fit is a straight line.
double gumbelReducedVariate(double years);

// Empirical return periods of maxima sorted largest first, by Gringorten's
// plotting position: the i-th largest of n has T = (n + 0.12) / (i - 0.44).
std::vector<double> gringortenReturnPeriods(long n);

}  // namespace kova::stats
