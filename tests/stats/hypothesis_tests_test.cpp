#include "tools/stats/analysis/hypothesis_tests.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kova::stats {
namespace {

struct TablePoint {
  double statistic, df1, df2, p;
};

TEST(StudentT, TwoSidedPValuesMatchTheTable) {
  // Two-sided critical values of Student's t from a standard table.
  const TablePoint table[] = {
      {12.706, 1, 0, 0.05}, {2.571, 5, 0, 0.05}, {2.228, 10, 0, 0.05}, {1.812, 10, 0, 0.10},
      {2.086, 20, 0, 0.05}, {2.845, 20, 0, 0.01}, {3.850, 20, 0, 0.001}, {1.960, 1e6, 0, 0.05},
  };
  for (const TablePoint& t : table) {
    EXPECT_NEAR(studentTTwoSidedP(t.statistic, t.df1), t.p, 2e-4 + 2e-3 * t.p) << t.statistic << " df " << t.df1;
    EXPECT_NEAR(studentTTwoSidedP(-t.statistic, t.df1), t.p, 2e-4 + 2e-3 * t.p) << "negative t";
  }
  EXPECT_DOUBLE_EQ(studentTTwoSidedP(0.0, 7.0), 1.0);
  // Arguments outside the distribution's domain give NaN, not an exception.
  EXPECT_TRUE(std::isnan(studentTTwoSidedP(1.0, 0.0)));
  EXPECT_TRUE(std::isnan(fisherFTwoSidedP(-1.0, 3.0, 4.0)));
}

TEST(FisherF, TwoSidedPValuesMatchTheTable) {
  // Upper critical values F(alpha; df1, df2) from standard tables; the
  // two-sided p-value is twice the upper tail.
  const TablePoint table[] = {
      {3.717, 10, 10, 0.05}, {3.326, 5, 10, 0.10}, {4.431, 4, 20, 0.02}, {2.978, 10, 10, 0.10}, {6.256, 5, 4, 0.10},
  };
  for (const TablePoint& t : table) {
    EXPECT_NEAR(fisherFTwoSidedP(t.statistic, t.df1, t.df2), t.p, 3e-4) << t.statistic;
    // The reciprocal on swapped degrees of freedom is the same lower tail.
    EXPECT_NEAR(fisherFTwoSidedP(1.0 / t.statistic, t.df2, t.df1), t.p, 3e-4) << "1/" << t.statistic;
  }
  EXPECT_NEAR(fisherFTwoSidedP(1.0, 10, 10), 1.0, 1e-12);
}

TEST(WelchTest, HandWorkedSamples) {
  // a = 1..5: mean 3, variance 2.5; b = 2, 4, .., 12: mean 7, variance 14.
  SampleMoments a = sampleMoments({1, 2, 3, 4, 5});
  SampleMoments b = sampleMoments({2, 4, 6, 8, 10, 12});
  EXPECT_EQ(a.n, 5);
  EXPECT_DOUBLE_EQ(a.mean, 3.0);
  EXPECT_DOUBLE_EQ(a.variance, 2.5);
  EXPECT_DOUBLE_EQ(b.variance, 14.0);
  std::optional<WelchResult> t = welchTTest(a, b);
  ASSERT_TRUE(t);
  // t = 4 / sqrt(2.5/5 + 14/6); df = (0.5 + 7/3)^2 / (0.5^2/4 + (7/3)^2/5).
  EXPECT_NEAR(t->statistic, 2.376354, 1e-6);
  EXPECT_NEAR(t->degreesOfFreedom, 6.972256, 1e-6);
  // The 5% two-sided critical value on 7 degrees of freedom is 2.365, on 6
  // it is 2.447: p lies just below 0.05.
  EXPECT_GT(t->pValue, 0.04);
  EXPECT_LT(t->pValue, 0.05);

  std::optional<TestResult> f = varianceFTest(a, b);
  ASSERT_TRUE(f);
  EXPECT_DOUBLE_EQ(f->statistic, 14.0 / 2.5);
  // F(0.10; 5, 4) = 4.051 and F(0.05; 5, 4) = 6.256: 5.6 lies between.
  EXPECT_GT(f->pValue, 0.10);
  EXPECT_LT(f->pValue, 0.20);
}

TEST(WelchTest, UndefinedCases) {
  SampleMoments one = sampleMoments({4});
  SampleMoments flat = sampleMoments({2, 2, 2});
  SampleMoments spread = sampleMoments({1, 2, 3});
  EXPECT_FALSE(welchTTest(one, spread));
  EXPECT_FALSE(welchTTest(flat, flat));
  EXPECT_FALSE(varianceFTest(flat, spread));
  EXPECT_FALSE(varianceFTest(spread, one));
  // One flat sample still has a mean to test.
  std::optional<WelchResult> t = welchTTest(flat, spread);
  ASSERT_TRUE(t);
  EXPECT_DOUBLE_EQ(t->statistic, 0.0);
  EXPECT_EQ(sampleMoments({}).n, 0);
}

TEST(Kolmogorov, DistributionMatchesTheTable) {
  // P(K <= lambda) of the Kolmogorov distribution: tabulated values and the
  // critical values of the asymptotic test at 10, 5, 1 and 0.1 percent.
  struct Point {
    double lambda, cdf;
  } table[] = {{0.5, 0.0361}, {1.0, 0.7300}, {1.2238, 0.90}, {1.3581, 0.95}, {1.6276, 0.99}, {1.9495, 0.999}};
  for (const Point& p : table) EXPECT_NEAR(1.0 - kolmogorovSurvival(p.lambda), p.cdf, 1e-4) << p.lambda;
  EXPECT_DOUBLE_EQ(kolmogorovSurvival(0.0), 1.0);
  EXPECT_NEAR(kolmogorovSurvival(0.1), 1.0, 1e-15);
  EXPECT_LT(kolmogorovSurvival(5.0), 1e-20);
  // The two series meet at lambda = 1 without a step.
  EXPECT_NEAR(kolmogorovSurvival(1.0 - 1e-12), kolmogorovSurvival(1.0), 1e-10);
}

TEST(KolmogorovSmirnov, StatisticOfSmallSamples) {
  struct Case {
    std::vector<double> a, b;
    double d;
  } cases[] = {
      {{1, 2, 3}, {4, 5, 6}, 1.0},
      {{1, 2, 3}, {3, 2, 1}, 0.0},
      {{1, 1, 2}, {1, 2, 2}, 1.0 / 3.0},  // ties step together
      {{1, 2, 3, 4}, {2, 4}, 0.25},
      {{5}, {1, 2, 3, 4, 6}, 0.8},  // at 4: 0 against 4/5
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(kolmogorovSmirnovStatistic(c.a, c.b), c.d, 1e-12);
    EXPECT_NEAR(kolmogorovSmirnovStatistic(c.b, c.a), c.d, 1e-12);
  }
  EXPECT_FALSE(kolmogorovSmirnovTest({}, {1.0}));
}

TEST(KolmogorovSmirnov, PValueOfAShift) {
  // a = 0..99, b = 19.5..118.5: D = 0.2 at x = 19; n_e = 100 * 100 / 200 = 50,
  // so lambda = 0.2 sqrt(50) = sqrt(2) and p = 2 (e^-4 - e^-16 + e^-36 ...).
  std::vector<double> a, b;
  for (int i = 0; i < 100; ++i) {
    a.push_back(i);
    b.push_back(i + 19.5);
  }
  std::optional<TestResult> r = kolmogorovSmirnovTest(a, b);
  ASSERT_TRUE(r);
  EXPECT_NEAR(r->statistic, 0.2, 1e-12);
  EXPECT_NEAR(r->pValue, 2.0 * (std::exp(-4.0) - std::exp(-16.0) + std::exp(-36.0)), 1e-12);
  // The tabulated 5% critical value for two samples of 100 is
  // 1.358 sqrt(2 / 100) = 0.192: D = 0.2 is just beyond it.
  EXPECT_LT(r->pValue, 0.05);
}

}  // namespace
}  // namespace kova::stats
