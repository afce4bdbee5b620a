#pragma once

#include "records/station_model.h"

namespace kova {

// The first-order autoregression residual(t) = A residual(t-1) + B e(t),
// e independent standard normal deviates, that has given lag-0 and lag-1
// correlation matrices M0 and M1: A = M1 M0^-1 and B B' = M0 - A M1'
// (B lower triangular, by Cholesky).
//
// Fitted matrices need not be consistent: M0 may fail to be positive
// definite (correlations estimated from different days, or rounded), and
// M1 may be too strong for M0, which leaves B B' indefinite. Both are
// repaired by shrinking, the least of a fixed ladder of steps that works:
// M0 towards the identity, (1 - s) M0 + s I, which keeps its unit diagonal;
// then M1 towards 0, (1 - s) M1. At s = 1 both are valid, so the repair
// always ends. All in float, in a fixed order, so every run of the same
// matrices gets the same bits.
struct ResidualAutoregression {
  ResidualMatrix A{}, B{};
  float lag0Shrinkage = 0.0f;  // s applied to M0; 0 when it was valid
  float lag1Shrinkage = 0.0f;  // s applied to M1
  bool repaired() const { return lag0Shrinkage > 0.0f || lag1Shrinkage > 0.0f; }
};

ResidualAutoregression residualAutoregression(const ResidualMatrix& lag0, const ResidualMatrix& lag1);

// The lower-triangular L with L L' = m; false when a pivot is not above
// kSmallestPivot (m not safely positive definite).
inline constexpr float kSmallestPivot = 1e-4f;
bool choleskyFactor(const ResidualMatrix& m, ResidualMatrix& lower);

}  // namespace kova
