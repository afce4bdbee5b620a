#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "generator/correlation_repair.h"
#include "generator/network_field.h"

namespace kova::testing {
namespace {

CorrelationMatrix matrixOf(int n, std::vector<double> values) { return CorrelationMatrix{n, std::move(values)}; }

NetworkDescription networkWith(const CorrelationMatrix& occurrence, const CorrelationMatrix& amount,
                               const CorrelationMatrix& residual) {
  NetworkDescription network;
  network.stations.resize(static_cast<size_t>(occurrence.n));
  for (int month = 1; month <= 12; ++month) {
    network.of(SharedVariable::kOccurrence, month).matrix = occurrence;
    network.of(SharedVariable::kAmount, month).matrix = amount;
    network.of(SharedVariable::kResidual, month).matrix = residual;
  }
  return network;
}

TEST(CorrelationRepair, FactorsAndEigenvaluesOfAKnownMatrix) {
  // Eigenvalues 1 - r, 1 - r, 1 + 2r of the 3 x 3 equicorrelation matrix.
  CorrelationMatrix m = matrixOf(3, {1, 0.5, 0.5, 0.5, 1, 0.5, 0.5, 0.5, 1});
  std::vector<double> values, vectors;
  symmetricEigen(m, values, vectors);
  ASSERT_EQ(values.size(), 3u);
  EXPECT_NEAR(values[0], 0.5, 1e-12);
  EXPECT_NEAR(values[1], 0.5, 1e-12);
  EXPECT_NEAR(values[2], 2.0, 1e-12);
  std::vector<double> lower;
  ASSERT_TRUE(choleskyLower(m, lower));
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double s = 0.0;
      for (int k = 0; k < 3; ++k) s += lower[static_cast<size_t>(i * 3 + k)] * lower[static_cast<size_t>(j * 3 + k)];
      EXPECT_NEAR(s, m.at(i, j), 1e-12) << i << "," << j;
    }
}

TEST(CorrelationRepair, LeavesAPositiveDefiniteMatrixAlone) {
  CorrelationMatrix m = matrixOf(3, {1, 0.8, 0.6, 0.8, 1, 0.7, 0.6, 0.7, 1});
  const CorrelationMatrix given = m;
  CorrelationRepair repair = repairCorrelation(m);
  EXPECT_FALSE(repair.repaired);
  EXPECT_GT(repair.smallestEigenvalue, 0.0);
  EXPECT_EQ(m.values, given.values);
}

TEST(CorrelationRepair, FindsHighamsNearestCorrelationMatrix) {
  // Higham 2002, section 4: the nearest correlation matrix of this
  // indefinite unit-diagonal matrix has 0.7607 and 0.1573 off the diagonal.
  CorrelationMatrix m = matrixOf(3, {1, 1, 0, 1, 1, 1, 0, 1, 1});
  CorrelationRepair repair = repairCorrelation(m);
  EXPECT_TRUE(repair.repaired);
  EXPECT_LT(repair.smallestEigenvalue, 0.0);
  EXPECT_NEAR(m.at(0, 1), 0.7607, 2e-4);
  EXPECT_NEAR(m.at(1, 2), 0.7607, 2e-4);
  EXPECT_NEAR(m.at(0, 2), 0.1573, 2e-4);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(m.at(i, i), 1.0);
  std::vector<double> lower;
  EXPECT_TRUE(choleskyLower(m, lower));
}

TEST(CorrelationRepair, RepairsASingularMatrixSoThatItFactors) {
  CorrelationMatrix m = matrixOf(2, {1, 1, 1, 1});
  std::vector<double> lower;
  EXPECT_FALSE(choleskyLower(m, lower));
  EXPECT_TRUE(repairCorrelation(m).repaired);
  EXPECT_TRUE(choleskyLower(m, lower));
  EXPECT_GT(m.at(0, 1), 0.999);
}

struct ProblemCase {
  const char* name;
  std::vector<double> values;
  const char* fragment;  // of the problem; empty: none
};

TEST(CorrelationRepair, NamesWhatIsNotACorrelationMatrix) {
  const ProblemCase cases[] = {
      {"valid", {1, 0.2, 0.2, 1}, ""},
      {"diagonal", {0.9, 0.2, 0.2, 1}, "diagonal at row 1, column 1"},
      {"range", {1, 1.2, 1.2, 1}, "outside -1..1"},
      {"asymmetric", {1, 0.2, 0.3, 1}, "not symmetric"},
  };
  for (const ProblemCase& c : cases) {
    const std::string problem = correlationMatrixProblem(matrixOf(2, c.values));
    if (std::string(c.fragment).empty())
      EXPECT_TRUE(problem.empty()) << c.name << ": " << problem;
    else
      EXPECT_NE(problem.find(c.fragment), std::string::npos) << c.name << ": " << problem;
  }
}

// Sample correlation of two columns.
double correlation(const std::vector<double>& x, const std::vector<double>& y) {
  const double n = static_cast<double>(x.size());
  double mx = 0, my = 0;
  for (size_t k = 0; k < x.size(); ++k) mx += x[k], my += y[k];
  mx /= n, my /= n;
  double sxy = 0, sxx = 0, syy = 0;
  for (size_t k = 0; k < x.size(); ++k) {
    sxy += (x[k] - mx) * (y[k] - my);
    sxx += (x[k] - mx) * (x[k] - mx);
    syy += (y[k] - my) * (y[k] - my);
  }
  return sxy / std::sqrt(sxx * syy);
}

TEST(NetworkField, DrawsHaveTheMatricesCorrelationsAndUniformMarginals) {
  const CorrelationMatrix occurrence = matrixOf(3, {1, 0.9, 0.5, 0.9, 1, 0.6, 0.5, 0.6, 1});
  const CorrelationMatrix amount = matrixOf(3, {1, 0.3, 0.0, 0.3, 1, -0.2, 0.0, -0.2, 1});
  const CorrelationMatrix residual = matrixOf(3, {1, 0.7, 0.4, 0.7, 1, 0.2, 0.4, 0.2, 1});
  NetworkField field(networkWith(occurrence, amount, residual), Realization{1, StreamFamily::kPcg32});
  constexpr int kDays = 40000;
  std::vector<std::vector<double>> amt(3), res1(3), res3(3), uni(3);
  std::vector<SharedDraws> day(3);
  for (int d = 0; d < kDays; ++d) {
    field.nextDay(1 + d % 12, day.data());
    for (size_t s = 0; s < 3; ++s) {
      uni[s].push_back(static_cast<double>(day[s].wetDry));
      amt[s].push_back(static_cast<double>(day[s].amountNormal));
      res1[s].push_back(static_cast<double>(day[s].residual[0]));
      res3[s].push_back(static_cast<double>(day[s].residual[2]));
      ASSERT_GT(day[s].wetDry, 0.0f);
      ASSERT_LE(day[s].wetDry, 1.0f);
    }
  }
  const double tolerance = 0.02;  // about 4 standard errors at 40000 days
  EXPECT_NEAR(correlation(amt[0], amt[1]), 0.3, tolerance);
  EXPECT_NEAR(correlation(amt[1], amt[2]), -0.2, tolerance);
  EXPECT_NEAR(correlation(res1[0], res1[1]), 0.7, tolerance);
  EXPECT_NEAR(correlation(res3[0], res3[2]), 0.4, tolerance);
  // Each residual deviate is independent of the others at the same station.
  EXPECT_NEAR(correlation(res1[0], res3[0]), 0.0, tolerance);
  // Uniforms of normals with correlation r have Spearman correlation
  // (6 / pi) asin(r / 2).
  EXPECT_NEAR(correlation(uni[0], uni[1]), 6.0 / M_PI * std::asin(0.45), tolerance);
  for (size_t s = 0; s < 3; ++s) {
    double mean = 0.0, square = 0.0;
    for (double u : uni[s]) mean += u, square += u * u;
    mean /= kDays;
    EXPECT_NEAR(mean, 0.5, 0.01);
    EXPECT_NEAR(square / kDays - mean * mean, 1.0 / 12.0, 0.003);
  }
}

TEST(NetworkField, TheRealizationChoosesTheSequence) {
  const CorrelationMatrix unit = CorrelationMatrix::identity(2);
  NetworkField a(networkWith(unit, unit, unit), Realization{1, StreamFamily::kPcg32});
  NetworkField b(networkWith(unit, unit, unit), Realization{1, StreamFamily::kPcg32});
  NetworkField c(networkWith(unit, unit, unit), Realization{2, StreamFamily::kPcg32});
  std::vector<SharedDraws> da(2), db(2), dc(2);
  a.nextDay(3, da.data());
  b.nextDay(3, db.data());
  c.nextDay(3, dc.data());
  EXPECT_EQ(da[1].wetDry, db[1].wetDry);
  EXPECT_EQ(da[1].residual, db[1].residual);
  EXPECT_NE(da[1].wetDry, dc[1].wetDry);
}

TEST(NetworkField, UniformsStayWithinTheStreamsRange) {
  EXPECT_EQ(NetworkField::uniformOf(-50.0), 0x1p-32f);
  EXPECT_EQ(NetworkField::uniformOf(50.0), 1.0f);
  EXPECT_FLOAT_EQ(NetworkField::uniformOf(0.0), 0.5f);
}

}  // namespace
}  // namespace kova::testing
