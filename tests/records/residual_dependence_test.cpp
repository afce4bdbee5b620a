#include "records/residual_dependence.h"

#include <gtest/gtest.h>

namespace kova {
namespace {

ResidualMatrix product(const ResidualMatrix& a, const ResidualMatrix& b, bool transposeB) {
  ResidualMatrix r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) r[i][j] += a[i][k] * (transposeB ? b[j][k] : b[k][j]);
  return r;
}

void expectNear(const ResidualMatrix& a, const ResidualMatrix& b, float tolerance) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(a[i][j], b[i][j], tolerance) << "[" << i << "][" << j << "]";
}

struct DependenceCase {
  const char* name;
  ResidualMatrix lag0, lag1;
  bool lag0Repaired, lag1Repaired;
};
void PrintTo(const DependenceCase& c, std::ostream* os) { *os << c.name; }

class ResidualAutoregressionOf : public ::testing::TestWithParam<DependenceCase> {};

// The process the matrices give has the (repaired) matrices as its lag-0
// and lag-1 correlations: M0 = A M0 A' + B B' and M1 = A M0.
TEST_P(ResidualAutoregressionOf, HasTheMatricesItWasGiven) {
  const DependenceCase& c = GetParam();
  const ResidualAutoregression ar = residualAutoregression(c.lag0, c.lag1);
  EXPECT_EQ(ar.lag0Shrinkage > 0.0f, c.lag0Repaired) << ar.lag0Shrinkage;
  EXPECT_EQ(ar.lag1Shrinkage > 0.0f, c.lag1Repaired) << ar.lag1Shrinkage;
  ResidualMatrix m0{}, m1{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      m0[i][j] = (1.0f - ar.lag0Shrinkage) * c.lag0[i][j] + (i == j ? ar.lag0Shrinkage : 0.0f);
      m1[i][j] = (1.0f - ar.lag1Shrinkage) * c.lag1[i][j];
    }
  const ResidualMatrix am0 = product(ar.A, m0, false);
  expectNear(am0, m1, 1e-5f);
  ResidualMatrix implied = product(am0, ar.A, true);
  const ResidualMatrix bb = product(ar.B, ar.B, true);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) implied[i][j] += bb[i][j];
  expectNear(implied, m0, 1e-5f);
  for (int i = 0; i < 3; ++i)
    for (int j = i + 1; j < 3; ++j) EXPECT_EQ(ar.B[i][j], 0.0f) << "B is lower triangular";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResidualAutoregressionOf,
    ::testing::Values(
        DependenceCase{"consistent",
                       {{{1, 0.6f, 0.2f}, {0.6f, 1, 0.1f}, {0.2f, 0.1f, 1}}},
                       {{{0.6f, 0.1f, 0}, {0.4f, 0.5f, 0}, {0, 0, 0.3f}}},
                       false, false},
        DependenceCase{"independentWhiteNoise", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {}, false, false},
        // corr(1,2) and corr(1,3) near 1 force corr(2,3) near 1, not -0.9.
        DependenceCase{"lag0NotPositiveDefinite",
                       {{{1, 0.95f, 0.9f}, {0.95f, 1, -0.9f}, {0.9f, -0.9f, 1}}},
                       {{{0.5f, 0, 0}, {0, 0.5f, 0}, {0, 0, 0.2f}}},
                       // The repaired M0 is barely positive definite: it
                       // leaves little room for persistence either.
                       true, true},
        // A lag-1 autocorrelation of 0.9 in Tmax with one of -0.9 between
        // Tmax today and Tmin yesterday needs more than the lag-0 matrix allows.
        DependenceCase{"lag1TooStrong",
                       {{{1, 0.2f, 0}, {0.2f, 1, 0}, {0, 0, 1}}},
                       {{{0.9f, -0.9f, 0}, {0.9f, 0.9f, 0}, {0, 0, 0.3f}}},
                       false, true}));

TEST(CholeskyFactor, RefusesASingularMatrix) {
  ResidualMatrix lower;
  EXPECT_FALSE(choleskyFactor({{{1, 1, 0}, {1, 1, 0}, {0, 0, 1}}}, lower));
  EXPECT_TRUE(choleskyFactor({{{4, 2, 0}, {2, 2, 0}, {0, 0, 1}}}, lower));
  EXPECT_FLOAT_EQ(lower[0][0], 2.0f);
  EXPECT_FLOAT_EQ(lower[1][0], 1.0f);
  EXPECT_FLOAT_EQ(lower[1][1], 1.0f);
}

}  // namespace
}  // namespace kova
