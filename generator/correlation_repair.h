#pragma once

#include <vector>

#include "records/network.h"

namespace kova {

// Linear algebra of a network's correlation matrices, in double. The
// matrices are small (one row per station) and factored once per run, so
// plain dense algorithms serve: a cyclic Jacobi eigen decomposition and a
// Cholesky factorization.

// The lower-triangular L, row-major n x n, with L L' = m; false when a pivot
// is not above kSmallestNetworkPivot (m not safely positive definite).
inline constexpr double kSmallestNetworkPivot = 1e-8;
bool choleskyLower(const CorrelationMatrix& m, std::vector<double>& lower);

// Eigenvalues (ascending) and the matching eigenvectors (columns of
// `vectors`, row-major n x n) of the symmetric m, by cyclic Jacobi sweeps.
void symmetricEigen(const CorrelationMatrix& m, std::vector<double>& values, std::vector<double>& vectors);

// A correlation matrix that cannot be factored (estimated pair by pair on
// different days, or rounded) is replaced by the nearest correlation
// matrix in the Frobenius norm, by Higham's alternating projections with
// Dykstra's correction (Higham 2002, "Computing the nearest correlation
// matrix - a problem from finance", IMA J. Numer. Anal. 22, section 3),
// whose eigenvalues are then raised to at least kRepairFloor and its
// diagonal rescaled to 1, so that the result factors.
inline constexpr double kRepairFloor = 1e-6;
struct CorrelationRepair {
  bool repaired = false;
  double smallestEigenvalue = 0.0;  // of the matrix as given
  double largestChange = 0.0;       // of any entry
};
CorrelationRepair repairCorrelation(CorrelationMatrix& m);

}  // namespace kova
