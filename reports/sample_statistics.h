#pragma once

#include <cmath>

namespace kova {

// Sample statistics of the summary table, from sums of powers. The
// generator's tables use them in float; the statistics tool, which sums
// thousands of observations, in double.

// Standard deviation from a sum, a sum of squares and a count:
// sqrt((q - s s / n) / (n - 1)). False (and 0) when n < 1, the computation
// being skipped. One value has no spread: 0, not a division by n - 1 = 0; a
// variance that rounding takes below zero (equal values) also gives 0.
template <typename Real>
bool standardDeviation(Real sum, Real squares, Real count, Real& result) {
  if (count < Real(1)) {
    result = Real(0);
    return false;
  }
  if (count == Real(1)) {
    result = Real(0);
    return true;
  }
  Real variance = (squares - sum * sum / count) / (count - Real(1));
  result = variance > Real(0) ? std::sqrt(variance) : Real(0);
  return true;
}

// Skew coefficient of n values from the sums of their first three powers and
// their standard deviation: (n n s3 - 3 n s1 s2 + 2 s1^3) / (n (n-1) (n-2) sd^3).
// 0 when the standard deviation is 0 (all values equal).
template <typename Real>
Real skewCoefficient(Real n, Real s1, Real s2, Real s3, Real sd) {
  if (!(sd > Real(0))) return Real(0);
  Real numerator = n * n * s3 - Real(3) * n * s1 * s2 + Real(2) * s1 * s1 * s1;
  Real denominator = n * (n - Real(1)) * (n - Real(2)) * sd * sd * sd;
  return numerator / denominator;
}

}  // namespace kova
