/*
 * Fits a Gumbel distribution by moments and gives return levels through the reduced variate, which
 * also serves as a plotting axis.
 */
#include "tools/stats/analysis/extremes.h"

#include <cmath>
#include <numbers>

#include "tools/stats/analysis/hypothesis_tests.h"

namespace kova::stats {

std::optional<GumbelFit> fitGumbelByMoments(const std::vector<double>& maxima) {
  SampleMoments m = sampleMoments(maxima);
  if (m.n < 2 || m.variance <= 0.0) return std::nullopt;
  GumbelFit fit;
  fit.scale = std::sqrt(6.0 * m.variance) / std::numbers::pi;
  fit.location = m.mean - std::numbers::egamma * fit.scale;
  return fit;
}

// 100 years give 4.60; at 1 year or less the logarithms have no finite result.
double gumbelReducedVariate(double years) { return -std::log(-std::log(1.0 - 1.0 / years)); }

double gumbelReturnLevel(const GumbelFit& fit, double years) {
  return fit.location + fit.scale * gumbelReducedVariate(years);
}

// For n = 30 the periods fall from 30.12 / 0.56 = 53.8 to 30.12 / 29.56 = 1.02.
std::vector<double> gringortenReturnPeriods(long n) {
  std::vector<double> periods;
  for (long i = 1; i <= n; ++i)
    periods.push_back((static_cast<double>(n) + 0.12) / (static_cast<double>(i) - 0.44));
  return periods;
}

}  // namespace kova::stats
