#include "tools/stats/analysis/peaks_over_threshold.h"

#include <algorithm>
#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/normal.hpp>
#include <cmath>
#include <limits>

#include "tools/stats/analysis/likelihood.h"

namespace kova::stats {
namespace {

constexpr double kDaysPerYear = 365.25;
// The least shape of the fit and the profile. Below -1 the GPD likelihood
// has no maximum (it grows without bound as the distribution's end nears
// the largest excess), and below -0.5 the estimates lose the asymptotic
// normality both intervals rest on (Smith 1985, Maximum likelihood
// estimation in a class of nonregular cases, Biometrika 72, 67-90). The
// twenty-odd peaks of a short record can lead the fit there; a rainfall
// tail is not that short (Papalexiou and Koutsoyiannis 2013 find daily
// rainfall's shapes between about -0.1 and 0.5 over 15,000 stations).
constexpr double kLeastShape = -0.5;
constexpr size_t kFewestPeaks = 10;
// Below this the shape is taken as 0: the level is u + sigma log(years rate).
constexpr double kZeroShape = 1e-7;

}  // namespace

std::vector<double> clusterPeaks(const std::vector<double>& values, double threshold, int runLength) {
  std::vector<double> peaks;
  bool inCluster = false;
  int below = 0;
  for (double v : values) {
    if (v > threshold) {
      if (!inCluster) peaks.push_back(v);
      else peaks.back() = std::max(peaks.back(), v);
      inCluster = true;
      below = 0;
    } else if (inCluster && ++below >= runLength) {
      inCluster = false;
    }
  }
  return peaks;
}

std::optional<PeaksOverThreshold> fitPeaksOverThresholdAt(const std::vector<double>& values, int runLength,
                                                          double threshold) {
  PeaksOverThreshold fit;
  fit.threshold = threshold;
  fit.runLength = runLength;
  long known = 0;
  for (double v : values) {
    known += std::isnan(v) ? 0 : 1;
    fit.exceedances += v > threshold ? 1 : 0;
  }
  fit.years = double(known) / kDaysPerYear;
  fit.peaks = clusterPeaks(values, threshold, runLength);
  if (fit.peaks.size() < kFewestPeaks || !(fit.years > 0.0)) return std::nullopt;
  fit.rate = double(fit.peaks.size()) / fit.years;
  std::vector<double> excesses;
  for (double p : fit.peaks) excesses.push_back(p - threshold);
  std::optional<GpdFit> gpd = fitGpd(excesses);
  if (gpd && gpd->shape < kLeastShape) {
    const double largest = *std::max_element(excesses.begin(), excesses.end());
    const NegativeLogLikelihood f = [&](const std::vector<double>& p) {
      return p[1] < kLeastShape ? std::numeric_limits<double>::infinity()
                                : gpdNegativeLogLikelihood(excesses, p[0], p[1]);
    };
    const Minimum m = minimizeNelderMead(f, {1.5 * largest, -0.3}, {0.2 * largest, 0.1});
    gpd = GpdFit{m.at[0], m.at[1], m.value, {}};
    // On the bound the observed information says nothing of the error.
    if (m.at[1] > kLeastShape + 0.05)
      if (auto c = covarianceAt(f, m.at)) gpd->covariance = *c;
  }
  if (!gpd || !std::isfinite(gpd->negativeLogLikelihood)) return std::nullopt;
  fit.excesses = *gpd;
  return fit;
}

std::optional<PeaksOverThreshold> fitPeaksOverThreshold(const std::vector<double>& values, int runLength,
                                                        double peaksPerYear) {
  long known = 0;
  double largest = 0.0;
  for (double v : values)
    if (!std::isnan(v)) ++known, largest = std::max(largest, v);
  if (!(largest > 0.0)) return std::nullopt;
  const double most = peaksPerYear * double(known) / kDaysPerYear;
  auto few = [&](double u) { return double(clusterPeaks(values, u, runLength).size()) <= most; };
  // The count of clusters changes only at the values. Over the tail it
  // falls as the threshold rises (not strictly: two clusters may part
  // where a lower threshold joined them); low down it rises with it, as
  // the days above a low threshold run together into few clusters. So
  // halving down from the largest value to the first level with too many
  // clusters, then bisection, closes on the tail's level where the count
  // falls to `most` or below; the threshold is the largest value at or
  // below that level, which gives the same count.
  double hi = largest, lo = largest / 2.0;
  while (few(lo)) {
    hi = lo, lo /= 2.0;
    if (lo < largest * 1e-6) return std::nullopt;
  }
  for (int i = 0; i < 64; ++i) {
    const double mid = lo + (hi - lo) / 2.0;
    if (mid <= lo || mid >= hi) break;
    (few(mid) ? hi : lo) = mid;
  }
  double threshold = 0.0;
  for (double v : values)
    if (v <= hi && v > threshold) threshold = v;
  return fitPeaksOverThresholdAt(values, runLength, threshold);
}

double peaksLevel(double threshold, double rate, double scale, double shape, double years) {
  const double events = years * rate;
  if (std::fabs(shape) < kZeroShape) return threshold + scale * std::log(events);
  return threshold + scale / shape * (std::pow(events, shape) - 1.0);
}

ReturnLevel peaksReturnLevel(const PeaksOverThreshold& fit, double years, double confidence) {
  ReturnLevel r;
  const double theta[3] = {fit.rate, fit.excesses.scale, fit.excesses.shape};
  auto level = [&](const double* t) { return peaksLevel(fit.threshold, t[0], t[1], t[2], years); };
  r.level = level(theta);
  if (fit.excesses.covariance.size() != 2 || !(fit.years > 0.0)) return r;
  // The covariance of (rate, sigma, xi): the Poisson rate's variance, then
  // the GPD's block.
  double v[3][3] = {{fit.rate / fit.years, 0.0, 0.0}, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}};
  for (size_t i = 0; i < 2; ++i)
    for (size_t j = 0; j < 2; ++j) v[i + 1][j + 1] = fit.excesses.covariance[i][j];
  // The gradient of the level, by central differences.
  double g[3];
  for (int i = 0; i < 3; ++i) {
    double up[3] = {theta[0], theta[1], theta[2]}, down[3] = {theta[0], theta[1], theta[2]};
    const double h = 1e-5 * std::max(std::fabs(theta[i]), 0.01);
    up[i] += h, down[i] -= h;
    g[i] = (level(up) - level(down)) / (2.0 * h);
  }
  double variance = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) variance += g[i] * v[i][j] * g[j];
  if (!(variance > 0.0)) return r;
  const double z = boost::math::quantile(boost::math::normal(), 0.5 + confidence / 2.0);
  r.lower = r.level - z * std::sqrt(variance);
  r.upper = r.level + z * std::sqrt(variance);
  return r;
}

namespace {

// The least negative log-likelihood of the excesses over the shape, with
// the scale that puts the `years` level at x: sigma = (x - u) xi /
// ((years rate)^xi - 1). A grid over the shapes a rainfall tail can have,
// then a golden-section search about its best point, so that a likelihood
// with more than one dip in the shape is not left at a side one.
double profileNegativeLogLikelihood(const PeaksOverThreshold& fit, const std::vector<double>& excesses,
                                    double years, double x) {
  const double events = years * fit.rate;
  auto nll = [&](double xi) {
    const double growth = std::fabs(xi) < kZeroShape ? std::log(events) : (std::pow(events, xi) - 1.0) / xi;
    return gpdNegativeLogLikelihood(excesses, (x - fit.threshold) / growth, xi);
  };
  constexpr double kLeast = kLeastShape, kMost = 1.5, kStep = 0.05;
  double best = kLeast, bestValue = nll(kLeast);
  for (double xi = kLeast + kStep; xi <= kMost + 1e-9; xi += kStep)
    if (const double v = nll(xi); v < bestValue) best = xi, bestValue = v;
  double a = std::max(best - kStep, kLeast), b = best + kStep;
  const double ratio = (std::sqrt(5.0) - 1.0) / 2.0;
  double c = b - ratio * (b - a), d = a + ratio * (b - a);
  double fc = nll(c), fd = nll(d);
  for (int i = 0; i < 40; ++i) {
    if (fc < fd) b = d, d = c, fd = fc, c = b - ratio * (b - a), fc = nll(c);
    else a = c, c = d, fc = fd, d = a + ratio * (b - a), fd = nll(d);
  }
  return std::min({bestValue, fc, fd});
}

}  // namespace

ReturnLevel peaksProfileReturnLevel(const PeaksOverThreshold& fit, double years, double confidence) {
  const ReturnLevel delta = peaksReturnLevel(fit, years, confidence);
  ReturnLevel r;
  r.level = delta.level;
  if (fit.peaks.empty() || !(years * fit.rate > 1.0) || !(r.level > fit.threshold)) return r;
  std::vector<double> excesses;
  for (double p : fit.peaks) excesses.push_back(p - fit.threshold);
  const double least = std::min(fit.excesses.negativeLogLikelihood,
                                profileNegativeLogLikelihood(fit, excesses, years, r.level));
  const double critical = boost::math::quantile(boost::math::chi_squared(1.0), confidence) / 2.0;
  auto inside = [&](double x) { return profileNegativeLogLikelihood(fit, excesses, years, x) - least <= critical; };
  // Out from the level in steps of half the delta method's standard error
  // (a tenth of the level's height over the threshold without one) to the
  // first level outside, then bisection between the two.
  const double se = delta.upper ? (*delta.upper - r.level) /
                                      boost::math::quantile(boost::math::normal(), 0.5 + confidence / 2.0)
                                : (r.level - fit.threshold) / 5.0;
  const double step = se / 2.0;
  constexpr int kSteps = 200;
  auto bound = [&](double direction) -> std::optional<double> {
    double in = r.level;
    for (int k = 1; k <= kSteps; ++k) {
      double x = r.level + direction * step * k;
      if (x <= fit.threshold) x = fit.threshold + 1e-9 * std::max(1.0, fit.threshold);
      if (!inside(x)) {
        double out = x;
        for (int i = 0; i < 30; ++i) {
          const double mid = (in + out) / 2.0;
          (inside(mid) ? in : out) = mid;
        }
        return (in + out) / 2.0;
      }
      if (x <= fit.threshold + 1e-9 * std::max(1.0, fit.threshold)) return fit.threshold;
      in = x;
    }
    return std::nullopt;
  };
  r.lower = bound(-1.0);
  r.upper = bound(1.0);
  return r;
}

std::vector<double> runningTotals(const std::vector<float>& amounts, const std::vector<bool>& gapBefore, size_t first,
                                  size_t last, int days) {
  std::vector<double> totals;
  totals.reserve(last - first);
  int run = 0;  // days in a row with a value, up to this one
  for (size_t i = first; i < last; ++i) {
    run = std::isnan(amounts[i]) ? 0 : (gapBefore[i] || i == first ? 0 : run) + 1;
    if (run < days) {
      totals.push_back(std::numeric_limits<double>::quiet_NaN());
      continue;
    }
    double total = 0;
    for (size_t k = i + 1 - static_cast<size_t>(days); k <= i; ++k) total += double(amounts[k]);
    totals.push_back(total);
  }
  return totals;
}

std::vector<double> runningTotals(const ObservedSeries& series, int days) {
  std::vector<float> amounts;
  std::vector<bool> gapBefore;
  for (size_t i = 0; i < series.days.size(); ++i) {
    const ObservedDay& d = series.days[i];
    amounts.push_back(d.precipitation ? *d.precipitation : std::numeric_limits<float>::quiet_NaN());
    gapBefore.push_back(i > 0 && !(nextDate(series.days[i - 1].date) == d.date));
  }
  return runningTotals(amounts, gapBefore, 0, amounts.size(), days);
}

}  // namespace kova::stats
