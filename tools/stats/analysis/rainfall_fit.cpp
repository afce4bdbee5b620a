/*
 * Turns a station's daily record into one distribution of wet-day amounts per season and writes
 * the result as text. fitStationRainfall divides each amount by its month's mean so that months
 * can be pooled, then fits up to two candidates to each season's pool: a mixed exponential, and a
 * gamma body with a generalized Pareto tail. The lower AIC decides which one enters the model. The
 * two format functions read the finished fit and share candidateLine, so the entries and the
 * report show the same evidence.
 */
#include "tools/stats/analysis/rainfall_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "generator/fitted_rainfall.h"
#include "inputs/station_rainfall_entries.h"
#include "records/station_model.h"
#include "textio/stop.h"
#include "tools/stats/analysis/extreme_value.h"
#include "tools/stats/analysis/likelihood.h"
#include "tools/stats/analysis/monthly_summary.h"

namespace kova::stats {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr const char* kSeasonNames[4] = {"DJF", "MAM", "JJA", "SON"};
constexpr double kWetThreshold = 0.1;
constexpr double kLeastScaledAmount = 1e-3;  // a gauge's 0.1 mm would make 0
constexpr double kTailShapeBound = 0.5;

double meanOf(const std::vector<double>& y) {
  double s = 0;
  for (double v : y) s += v;
  return s / double(y.size());
}

// Parameters out of range give infinity, where a negative weight or mean could otherwise put a NaN
// into the sum through the logarithm.
double mixedExponentialNll(const std::vector<double>& y, double w, double m1, double m2) {
  if (!(w > 0.0 && w < 1.0 && m1 > 0.0 && m2 > 0.0)) return kInfinity;
  double nll = 0;
  for (double v : y) nll -= std::log(w / m1 * std::exp(-v / m1) + (1.0 - w) / m2 * std::exp(-v / m2));
  return nll;
}

// The roots of the covariance diagonal. Without a matrix the list is empty, which candidateLine
// takes as nothing to print.
std::vector<double> errorsOf(const std::optional<std::vector<std::vector<double>>>& c) {
  std::vector<double> e;
  if (!c) return e;
  for (size_t i = 0; i < c->size(); ++i) e.push_back(std::sqrt((*c)[i][i]));
  return e;
}

}  // namespace

// Each pass shares every amount between the two components by their densities there, then takes
// the weight and both means from those shares. y must not be empty, since the mean divides by its
// size.
AmountCandidate fitMixedExponential(const std::vector<double>& y) {
  const double m = meanOf(y);
  // The means must start apart: with m1 equal to m2 every share would equal w, both means would
  // become the sample mean, and the components would never separate.
  double w = 0.5, m1 = 0.5 * m, m2 = 1.5 * m;
  double previous = kInfinity;
  std::vector<double> r(y.size());
  for (int it = 0; it < 5000; ++it) {
    double sr = 0, sry = 0, sy = 0;
    for (size_t i = 0; i < y.size(); ++i) {
      const double a = w / m1 * std::exp(-y[i] / m1), b = (1.0 - w) / m2 * std::exp(-y[i] / m2);
      // Far out in the tail both densities can underflow to 0. The amount then goes whole to the
      // first component if below the mean, otherwise to the second, instead of 0/0.
      r[i] = a + b > 0.0 ? a / (a + b) : (y[i] < m ? 1.0 : 0.0);
      sr += r[i], sry += r[i] * y[i], sy += y[i];
    }
    const double n = double(y.size());
    // The bounds keep the weight strictly inside 0 to 1 and the means above 0, as
    // mixedExponentialNll requires, even when one component has lost nearly all its amounts.
    w = std::clamp(sr / n, 1e-6, 1.0 - 1e-6);
    m1 = std::max(sry / std::max(sr, 1e-12), 1e-9);
    m2 = std::max((sy - sry) / std::max(n - sr, 1e-12), 1e-9);
    const double nll = mixedExponentialNll(y, w, m1, m2);
    // A relative test, so that it suits large and small samples alike. The first pass cannot stop
    // here because previous is still infinite.
    if (std::fabs(previous - nll) < 1e-10 * (1.0 + std::fabs(nll))) break;
    previous = nll;
  }
  // The weight belongs to the first component and must turn with the means: w 0.3 with means 2 and
  // 0.5 becomes w 0.7 with means 0.5 and 2.
  if (m1 > m2) std::swap(m1, m2), w = 1.0 - w;
  AmountCandidate c;
  c.amounts.distribution = AmountDistribution::kMixedExponential;
  c.amounts.weight = static_cast<float>(w);
  c.amounts.smallMean = static_cast<float>(m1);
  c.amounts.largeMean = static_cast<float>(m2);
  c.negativeLogLikelihood = mixedExponentialNll(y, w, m1, m2);
  c.parameters = 3;
  // The errors come in the order weight, small mean, large mean, taken after the swap so that they
  // match the stored amounts.
  c.standardErrors = errorsOf(covarianceAt(
      [&](const std::vector<double>& p) { return mixedExponentialNll(y, p[0], p[1], p[2]); }, {w, m1, m2}));
  return c;
}

// The values must be above 0 because of log(v); kLeastScaledAmount sees to that for the amounts
// scaled below.
double truncatedGammaNegativeLogLikelihood(const std::vector<double>& y, double k, double theta, double threshold) {
  if (!(k > 0.0 && theta > 0.0)) return kInfinity;
  double nll = 0;
  const double norm = k * std::log(theta) + std::lgamma(k);
  for (double v : y) nll -= (k - 1.0) * std::log(v) - v / theta - norm;
  if (threshold > 0.0) {
    // Cutting the density at the threshold divides it by the gamma probability below it, which
    // adds n log(cut) to the sum.
    const double cut = regularizedGammaP(k, threshold / theta);
    if (!(cut > 0.0)) return kInfinity;
    nll += double(y.size()) * std::log(cut);
  }
  return nll;
}

// When no threshold leaves 15 values on both sides, the likelihood stays infinite and the caller
// drops the candidate. With 40 distinct values the lowest threshold is the one at index 27, which
// leaves 12 above it, so none qualifies.
AmountCandidate fitGammaPareto(const std::vector<double>& y) {
  std::vector<double> sorted = y;
  std::sort(sorted.begin(), sorted.end());
  const double n = double(y.size());
  const double m = meanOf(y);
  double var = 0;
  for (double v : y) var += (v - m) * (v - m);
  var /= n - 1.0;
  AmountCandidate best;
  best.negativeLogLikelihood = kInfinity;
  for (double q : kTailThresholds) {
    const double u = sorted[static_cast<size_t>(q * (n - 1.0))];
    std::vector<double> body, excess;
    // A value equal to u belongs to the body, so each excess is strictly above 0.
    for (double v : y) (v <= u ? body : excess).push_back(v <= u ? v : v - u);
    if (excess.size() < 15 || body.size() < 15) continue;
    const auto bodyNll = [&](const std::vector<double>& p) {
      return truncatedGammaNegativeLogLikelihood(body, std::exp(p[0]), std::exp(p[1]), u);
    };
    // The search runs on the logarithms of shape and scale, which keeps both positive, and starts
    // from the moment estimates: mean squared over variance, and variance over mean.
    const Minimum g = minimizeNelderMead(bodyNll, {std::log(m * m / var), std::log(var / m)}, {0.3, 0.3});
    std::optional<GpdFit> tail = fitGpd(excess);
    if (!tail || !std::isfinite(g.value)) continue;
    double xi = std::clamp(tail->shape, -kTailShapeBound, kTailShapeBound);
    double sigma = tail->scale;
    double tailNll = tail->negativeLogLikelihood;
    if (xi != tail->shape) {  // held at the bound: the scale again for that shape
      const Minimum s = minimizeNelderMead(
          [&](const std::vector<double>& p) { return gpdNegativeLogLikelihood(excess, p[0], xi); }, {sigma},
          {0.2 * sigma});
      sigma = s.at[0], tailNll = s.value;
    }
    const double share = double(excess.size()) / n;
    // Body and tail are each fitted as a density of their own, so each value also needs the
    // probability of its side. With 20 of 100 values above u this adds -80 ln 0.8 - 20 ln 0.2,
    // about 50.0. Without it, totals for different thresholds could not be compared.
    const double total = g.value + tailNll - double(body.size()) * std::log(1.0 - share) -
                         double(excess.size()) * std::log(share);
    if (total >= best.negativeLogLikelihood) continue;
    best.negativeLogLikelihood = total;
    best.parameters = 6;
    RainfallAmounts& a = best.amounts;
    a.distribution = AmountDistribution::kGammaPareto;
    a.shape = static_cast<float>(std::exp(g.at[0]));
    a.scale = static_cast<float>(std::exp(g.at[1]));
    a.threshold = static_cast<float>(u);
    a.tailShare = static_cast<float>(share);
    a.tailScale = static_cast<float>(sigma);
    a.tailShape = static_cast<float>(xi);
    best.standardErrors.clear();
    const std::vector<double> bodyErrors = errorsOf(covarianceAt(bodyNll, g.at));
    // Body errors were found for logarithms, so they are multiplied by the parameter itself. The
    // threshold comes from a fixed list and gets 0; the tail share has a binomial error.
    if (bodyErrors.size() == 2 && tail->covariance.size() == 2) {
      best.standardErrors = {std::exp(g.at[0]) * bodyErrors[0], std::exp(g.at[1]) * bodyErrors[1], 0.0,
                             std::sqrt(share * (1.0 - share) / n), std::sqrt(tail->covariance[0][0]),
                             std::sqrt(tail->covariance[1][1])};
    }
  }
  return best;
}

// A first pass finds each month's mean wet-day amount, a second scales the amounts. Both must pick
// the same days, or a month could be divided by a count of 0.
StationRainfallFit fitStationRainfall(const ObservedSeries& series) {
  std::array<double, 12> sum{}, count{};
  for (const ObservedDay& d : series.days)
    if (d.precipitation && *d.precipitation >= kWetDayThreshold) {
      sum[size_t(d.date.month - 1)] += double(*d.precipitation);
      count[size_t(d.date.month - 1)] += 1;
    }
  std::array<std::vector<double>, 4> samples;
  for (const ObservedDay& d : series.days) {
    if (!d.precipitation || *d.precipitation < kWetDayThreshold) continue;
    const size_t month = size_t(d.date.month - 1);
    // With a monthly mean of 8.1 mm the divisor is 8.0, and a day of 4.1 mm becomes 0.5. The floor
    // of 0.01 serves a month whose wet days all sit at the threshold.
    const double excess = std::max(sum[month] / count[month] - kWetThreshold, 0.01);
    samples[size_t(seasonOfCalendarMonth(d.date.month))].push_back(
        std::max((double(*d.precipitation) - kWetThreshold) / excess, kLeastScaledAmount));
  }
  StationRainfallFit fit;
  fit.model.lines = {};
  for (size_t s = 0; s < 4; ++s) {
    const std::vector<double>& y = samples[s];
    if (static_cast<int>(y.size()) < kLeastWetDaysOfSeason)
      throw Stop(ExitStatus::kBadInput, series.source + ": " + std::to_string(y.size()) + " wet days in " +
                                            kSeasonNames[s] + "; fitted rainfall needs " +
                                            std::to_string(kLeastWetDaysOfSeason) + " at least");
    SeasonAmountsFit& f = fit.seasons[s];
    f.wetDays = static_cast<int>(y.size());
    f.candidates.push_back(fitMixedExponential(y));
    AmountCandidate tail = fitGammaPareto(y);
    if (std::isfinite(tail.negativeLogLikelihood)) f.candidates.push_back(tail);
    // A tie keeps the mixed exponential, which is always candidate 0. The tail has 3 parameters
    // more, so it must lower the negative log-likelihood by more than 3 to win.
    for (size_t c = 1; c < f.candidates.size(); ++c)
      if (f.candidates[c].aic() < f.candidates[f.chosen].aic()) f.chosen = c;
    fit.model.seasons[s] = f.candidates[f.chosen].amounts;
  }
  return fit;
}

namespace {
std::string candidateLine(const AmountCandidate& c, int season, double n, bool chosen) {
  char text[160];
  std::snprintf(text, sizeof text, "%s: %s, log-likelihood %.2f, AIC %.2f, BIC %.2f%s", kSeasonNames[season],
                c.amounts.distribution == AmountDistribution::kMixedExponential ? "mixed exponential"
                                                                                 : "gamma + generalized Pareto",
                -c.negativeLogLikelihood, c.aic(), c.bic(n), chosen ? " (chosen)" : "");
  // Copied before the loop below uses the same buffer for the errors.
  std::string s = text;
  if (!c.standardErrors.empty()) {
    s += "; standard errors";
    for (double e : c.standardErrors) {
      std::snprintf(text, sizeof text, " %.4f", e);
      s += text;
    }
  }
  return s;
}
}  // namespace

std::string formatRainfallEntries(const StationRainfallFit& fit) {
  std::string t = "# wet-day amounts by season, as (amount - 0.1 mm) / (the month's mean wet-day amount - 0.1 mm);\n"
                  "# the distribution of least AIC of each season\n";
  for (int s = 0; s < 4; ++s) {
    const SeasonAmountsFit& f = fit.seasons[size_t(s)];
    for (size_t c = 0; c < f.candidates.size(); ++c)
      t += "# " + candidateLine(f.candidates[c], s, f.wetDays, c == f.chosen) + "\n";
  }
  // A second loop, so that the four entries stand together after all the comment lines.
  for (int s = 0; s < 4; ++s)
    t += std::string(kAmountsKeyword) + " " + formatAmountsEntry(fit.model.seasons[size_t(s)], s) + "\n";
  return t;
}

std::string formatRainfallFitReport(const StationRainfallFit& fit) {
  std::string t = "fitted wet-day amounts (maximum likelihood; the least AIC chosen):\n";
  for (int s = 0; s < 4; ++s) {
    const SeasonAmountsFit& f = fit.seasons[size_t(s)];
    t += std::string("  ") + kSeasonNames[s] + ": " + std::to_string(f.wetDays) + " wet days\n";
    for (size_t c = 0; c < f.candidates.size(); ++c)
      t += "    " + candidateLine(f.candidates[c], s, f.wetDays, c == f.chosen) + "\n";
  }
  return t;
}

}  // namespace kova::stats
