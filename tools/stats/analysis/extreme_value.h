#pragma once

#include <optional>
#include <vector>

namespace kova::stats {

// Maximum likelihood fits of the generalized extreme value distribution to
// block maxima and of the generalized Pareto distribution to excesses over a
// threshold (Coles 2001, sections 3.3 and 4.3), with the asymptotic
// covariance of the estimates from the observed information.
//
// GEV: F(x) = exp(-(1 + shape (x - location) / scale)^(-1 / shape)).
struct GevFit {
  double location = 0.0, scale = 0.0, shape = 0.0;
  double negativeLogLikelihood = 0.0;
  std::vector<std::vector<double>> covariance;  // location, scale, shape; empty when not estimable
};
// Empty below 5 maxima or without spread.
std::optional<GevFit> fitGev(const std::vector<double>& maxima);
double gevNegativeLogLikelihood(const std::vector<double>& maxima, double location, double scale, double shape);

// The level exceeded once in `years` blocks on average, and its confidence
// interval at `confidence` (0.90: 5 % either side) by the delta method
// (Coles 2001, eq. 3.10 and 3.11). The interval is empty without a
// covariance.
struct ReturnLevel {
  double level = 0.0;
  std::optional<double> lower, upper;
};
ReturnLevel gevReturnLevel(const GevFit& fit, double years, double confidence);
double gevQuantile(double location, double scale, double shape, double p);

// GPD of excesses y > 0: H(y) = 1 - (1 + shape y / scale)^(-1 / shape).
struct GpdFit {
  double scale = 0.0, shape = 0.0;
  double negativeLogLikelihood = 0.0;
  std::vector<std::vector<double>> covariance;  // scale, shape
};
// Empty below 10 excesses.
std::optional<GpdFit> fitGpd(const std::vector<double>& excesses);
double gpdNegativeLogLikelihood(const std::vector<double>& excesses, double scale, double shape);
double gpdQuantile(double scale, double shape, double p);

}  // namespace kova::stats
