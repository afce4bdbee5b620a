/*
 * Fits the GEV and GPD by minimizing their negative log-likelihoods from two starting shapes and
 * keeping the lower minimum. The likelihoods return infinity for parameters the data rule out,
 * which keeps the search among possible ones without explicit bounds. A fit then takes its
 * covariance at the minimum, and gevReturnLevel turns that covariance into an interval.
 * Likelihoods and quantiles switch to the zero-shape limit at the same threshold.
 */
#include "tools/stats/analysis/extreme_value.h"

#include <boost/math/distributions/normal.hpp>
#include <cmath>
#include <limits>
#include <numbers>

#include "tools/stats/analysis/likelihood.h"

namespace kova::stats {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Below this the shape is taken as 0 (the Gumbel and exponential limits).
constexpr double kZeroShape = 1e-7;

double mean(const std::vector<double>& x) {
  double s = 0;
  for (double v : x) s += v;
  return s / double(x.size());
}
// The divisor is n - 1, so at least two values are needed; fitGev has checked for five.
double sd(const std::vector<double>& x) {
  const double m = mean(x);
  double ss = 0;
  for (double v : x) ss += (v - m) * (v - m);
  return std::sqrt(ss / double(x.size() - 1));
}

}  // namespace

double gevNegativeLogLikelihood(const std::vector<double>& x, double mu, double sigma, double xi) {
  // Written as a negation so that a NaN scale is turned away too.
  if (!(sigma > 0.0)) return kInfinity;
  double nll = double(x.size()) * std::log(sigma);
  for (double v : x) {
    const double z = (v - mu) / sigma;
    if (std::fabs(xi) < kZeroShape) {
      nll += z + std::exp(-z);
    } else {
      const double t = 1.0 + xi * z;
      // The observation lies beyond the end point these parameters give the distribution, so its
      // density is zero.
      if (!(t > 0.0)) return kInfinity;
      nll += (1.0 + 1.0 / xi) * std::log(t) + std::pow(t, -1.0 / xi);
    }
  }
  return nll;
}

std::optional<GevFit> fitGev(const std::vector<double>& maxima) {
  if (maxima.size() < 5) return std::nullopt;
  const double s = sd(maxima);
  if (!(s > 0.0)) return std::nullopt;
  // Starts from the Gumbel fit by moments: a standard deviation of 10 and a mean of 50 give a
  // scale of 7.80 and a location of 45.50.
  const double scale0 = std::sqrt(6.0) * s / std::numbers::pi;
  const double location0 = mean(maxima) - 0.5772156649 * scale0;
  const NegativeLogLikelihood f = [&](const std::vector<double>& p) {
    return gevNegativeLogLikelihood(maxima, p[0], p[1], p[2]);
  };
  Minimum best{};
  best.value = kInfinity;
  for (double xi0 : {-0.1, 0.1}) {
    const Minimum m = minimizeNelderMead(f, {location0, scale0, xi0}, {0.2 * scale0, 0.2 * scale0, 0.1});
    if (m.value < best.value) best = m;
  }
  if (!std::isfinite(best.value)) return std::nullopt;
  GevFit fit{best.at[0], best.at[1], best.at[2], best.value, {}};
  // A failed covariance does not fail the fit; it stays empty and gevReturnLevel then gives a
  // level without limits.
  if (auto c = covarianceAt(f, best.at)) fit.covariance = *c;
  return fit;
}

// p is the probability of not exceeding the level, strictly between 0 and 1. For p = 0.99, y is
// 0.01005 and the Gumbel branch gives mu + 4.60 sigma.
double gevQuantile(double mu, double sigma, double xi, double p) {
  const double y = -std::log(p);
  if (std::fabs(xi) < kZeroShape) return mu - sigma * std::log(y);
  return mu - sigma / xi * (1.0 - std::pow(y, -xi));
}

ReturnLevel gevReturnLevel(const GevFit& fit, double years, double confidence) {
  // 100 years give p = 0.99. Years must be above 1, as 1 gives p = 0.
  const double p = 1.0 - 1.0 / years;
  ReturnLevel r;
  r.level = gevQuantile(fit.location, fit.scale, fit.shape, p);
  if (fit.covariance.empty()) return r;
  // The gradient of the level in the parameters, by central differences.
  const double theta[3] = {fit.location, fit.scale, fit.shape};
  double g[3];
  for (int i = 0; i < 3; ++i) {
    double up[3] = {theta[0], theta[1], theta[2]}, down[3] = {theta[0], theta[1], theta[2]};
    // The step is relative to the parameter, but the floor of 0.01 keeps it at 1e-7 or more, so a
    // parameter of zero does not lead to a division by zero.
    const double h = 1e-5 * std::max(std::fabs(theta[i]), 0.01);
    up[i] += h, down[i] -= h;
    g[i] = (gevQuantile(up[0], up[1], up[2], p) - gevQuantile(down[0], down[1], down[2], p)) / (2.0 * h);
  }
  double variance = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) variance += g[i] * fit.covariance[size_t(i)][size_t(j)] * g[j];
  if (!(variance > 0.0)) return r;
  // The confidence is split over both tails: 0.90 asks for the 0.95 quantile, z = 1.645.
  const double z = boost::math::quantile(boost::math::normal(), 0.5 + confidence / 2.0);
  r.lower = r.level - z * std::sqrt(variance);
  r.upper = r.level + z * std::sqrt(variance);
  return r;
}

double gpdNegativeLogLikelihood(const std::vector<double>& y, double sigma, double xi) {
  if (!(sigma > 0.0)) return kInfinity;
  double nll = double(y.size()) * std::log(sigma);
  for (double v : y) {
    if (std::fabs(xi) < kZeroShape) {
      nll += v / sigma;
    } else {
      const double t = 1.0 + xi * v / sigma;
      if (!(t > 0.0)) return kInfinity;
      nll += (1.0 + 1.0 / xi) * std::log(t);
    }
  }
  return nll;
}

std::optional<GpdFit> fitGpd(const std::vector<double>& excesses) {
  if (excesses.size() < 10) return std::nullopt;
  const double m = mean(excesses);
  if (!(m > 0.0)) return std::nullopt;
  const NegativeLogLikelihood f = [&](const std::vector<double>& p) {
    return gpdNegativeLogLikelihood(excesses, p[0], p[1]);
  };
  Minimum best{};
  best.value = kInfinity;
  for (double xi0 : {-0.1, 0.1}) {
    // A GPD's mean is scale / (1 - shape), so both starts reproduce the sample mean: for a mean of
    // 10 the scales are 11 and 9.
    const Minimum r = minimizeNelderMead(f, {m * (1.0 - xi0), xi0}, {0.2 * m, 0.1});
    if (r.value < best.value) best = r;
  }
  if (!std::isfinite(best.value)) return std::nullopt;
  GpdFit fit{best.at[0], best.at[1], best.value, {}};
  if (auto c = covarianceAt(f, best.at)) fit.covariance = *c;
  return fit;
}

// p is a probability among the excesses, not among all days. log1p keeps precision when p is
// small.
double gpdQuantile(double sigma, double xi, double p) {
  if (std::fabs(xi) < kZeroShape) return -sigma * std::log1p(-p);
  return sigma / xi * (std::pow(1.0 - p, -xi) - 1.0);
}

}  // namespace kova::stats
