#include "records/residual_dependence.h"

#include <cmath>

namespace kova {
namespace {

// The ladder of shrinkage steps: 0, 1/64, ..., 1.
constexpr int kSteps = 64;

ResidualMatrix shrunkTowards(const ResidualMatrix& m, float s, float diagonalTarget) {
  ResidualMatrix r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const float target = i == j ? diagonalTarget : 0.0f;
      r[i][j] = (1.0f - s) * m[i][j] + s * target;
    }
  return r;
}

// x = M^-1 b through the Cholesky factor L of M.
std::array<float, 3> solve(const ResidualMatrix& L, const std::array<float, 3>& b) {
  std::array<float, 3> y{}, x{};
  for (int i = 0; i < 3; ++i) {
    float v = b[i];
    for (int k = 0; k < i; ++k) v = v - L[i][k] * y[k];
    y[i] = v / L[i][i];
  }
  for (int i = 2; i >= 0; --i) {
    float v = y[i];
    for (int k = i + 1; k < 3; ++k) v = v - L[k][i] * x[k];
    x[i] = v / L[i][i];
  }
  return x;
}

}  // namespace

bool choleskyFactor(const ResidualMatrix& m, ResidualMatrix& L) {
  L = {};
  for (int j = 0; j < 3; ++j) {
    float d = m[j][j];
    for (int k = 0; k < j; ++k) d = d - L[j][k] * L[j][k];
    if (!(d > kSmallestPivot)) return false;
    L[j][j] = std::sqrt(d);
    for (int i = j + 1; i < 3; ++i) {
      float v = m[i][j];
      for (int k = 0; k < j; ++k) v = v - L[i][k] * L[j][k];
      L[i][j] = v / L[j][j];
    }
  }
  return true;
}

ResidualAutoregression residualAutoregression(const ResidualMatrix& lag0, const ResidualMatrix& lag1) {
  ResidualAutoregression r;
  ResidualMatrix m0{}, L0{};
  for (int step = 0; step <= kSteps; ++step) {
    r.lag0Shrinkage = static_cast<float>(step) / static_cast<float>(kSteps);
    m0 = shrunkTowards(lag0, r.lag0Shrinkage, 1.0f);
    if (choleskyFactor(m0, L0)) break;
  }
  for (int step = 0; step <= kSteps; ++step) {
    r.lag1Shrinkage = static_cast<float>(step) / static_cast<float>(kSteps);
    const ResidualMatrix m1 = shrunkTowards(lag1, r.lag1Shrinkage, 0.0f);
    // A' = M0^-1 M1', one column of A' (a row of A) per row of M1.
    for (int i = 0; i < 3; ++i) r.A[i] = solve(L0, m1[i]);
    // B B' = M0 - A M1'.
    ResidualMatrix c{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        float v = 0.0f;
        for (int k = 0; k < 3; ++k) v = v + r.A[i][k] * m1[j][k];
        c[i][j] = m0[i][j] - v;
      }
    // The two halves of c differ in their last bits; the lower one is used.
    for (int i = 0; i < 3; ++i)
      for (int j = i + 1; j < 3; ++j) c[i][j] = c[j][i];
    if (choleskyFactor(c, r.B)) break;
  }
  return r;
}

}  // namespace kova
