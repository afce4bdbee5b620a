#include "tools/stats/analysis/peaks_over_threshold.h"

#include <algorithm>
#include <boost/math/distributions/normal.hpp>
#include <cmath>
#include <limits>

namespace kova::stats {
namespace {

constexpr double kDaysPerYear = 365.25;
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
  const std::optional<GpdFit> gpd = fitGpd(excesses);
  if (!gpd) return std::nullopt;
  fit.excesses = *gpd;
  return fit;
}

std::optional<PeaksOverThreshold> fitPeaksOverThreshold(const std::vector<double>& values, int runLength,
                                                        double peaksPerYear) {
  std::vector<double> sorted;
  for (double v : values)
    if (!std::isnan(v) && v > 0.0) sorted.push_back(v);
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  if (sorted.empty()) return std::nullopt;
  long known = 0;
  for (double v : values) known += std::isnan(v) ? 0 : 1;
  const double most = peaksPerYear * double(known) / kDaysPerYear;
  // The count of clusters falls as the threshold rises (not strictly: two
  // clusters may part where a lower threshold joined them), so a bisection
  // over the distinct values finds the lowest that gives at most `most`.
  size_t lo = 0, hi = sorted.size() - 1;
  if (double(clusterPeaks(values, sorted[hi], runLength).size()) > most) return std::nullopt;
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    if (double(clusterPeaks(values, sorted[mid], runLength).size()) <= most) hi = mid;
    else lo = mid + 1;
  }
  return fitPeaksOverThresholdAt(values, runLength, sorted[lo]);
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

std::vector<double> runningTotals(const ObservedSeries& series, int days) {
  std::vector<double> totals;
  totals.reserve(series.days.size());
  std::vector<double> window;  // the last `days` values, oldest first
  Date previous{};
  bool havePrevious = false;
  for (const ObservedDay& d : series.days) {
    if (havePrevious && !(nextDate(previous) == d.date)) window.clear();
    previous = d.date, havePrevious = true;
    if (!d.precipitation) {
      window.clear();
      totals.push_back(std::numeric_limits<double>::quiet_NaN());
      continue;
    }
    window.push_back(double(*d.precipitation));
    if (static_cast<int>(window.size()) > days) window.erase(window.begin());
    double total = 0;
    for (double v : window) total += v;
    totals.push_back(static_cast<int>(window.size()) == days ? total : std::numeric_limits<double>::quiet_NaN());
  }
  return totals;
}

}  // namespace kova::stats
