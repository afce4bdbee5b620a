/*
 * Fits monthly perturbations that give a daily weather model the year-to-year variability of the
 * observed series. The daily model is first simulated without them, and the observed variances
 * less the simulated ones become the excesses the perturbations must supply. A model is built from
 * these excesses, simulated and measured again, and the remaining gaps are added to the excesses
 * before the next build. Monthly excesses set the perturbations' sizes, and annual excesses set
 * their persistence from month to month.
 */
#include "tools/stats/analysis/low_frequency_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/stats/analysis/fitted_model.h"
#include "tools/stats/analysis/temperature_statistics.h"

namespace kova::stats {

namespace {

constexpr double kLargestPersistence = 0.95;
constexpr const char* kNames[3] = {"Tmax", "Tmin", "precipitation"};

// Without a standard deviation the variance counts as 0.
double varianceOf(const std::vector<double>& v) {
  const std::optional<double> sd = sampleStandardDeviation(v);
  return sd ? *sd * *sd : 0.0;
}

// The variance of the year's statistic that perturbations of monthly sizes
// w (in the statistic's units) with persistence phi give: sum over the
// months of a year of w_i w_j phi^|i - j|.
double annualVarianceOf(const std::array<double, 12>& w, double phi) {
  // Twelve equal sizes w give 12 w^2 at phi = 0, where pow(0, 0) = 1 keeps the diagonal, and
  // approach 144 w^2 as phi nears 1.
  double v = 0;
  for (int i = 0; i < 12; ++i)
    for (int j = 0; j < 12; ++j)
      v += w[static_cast<size_t>(i)] * w[static_cast<size_t>(j)] * std::pow(phi, std::abs(i - j));
  return v;
}

// The persistence whose annual variance is `target`, by bisection.
double persistenceFor(const std::array<double, 12>& w, double target) {
  // The sizes are not negative, so the variance never falls as phi grows, which the bisection
  // relies on. Targets outside the reachable range take the nearer end.
  if (annualVarianceOf(w, 0.0) >= target) return 0.0;
  if (annualVarianceOf(w, kLargestPersistence) <= target) return kLargestPersistence;
  double lo = 0.0, hi = kLargestPersistence;
  for (int i = 0; i < 60; ++i) {
    const double mid = (lo + hi) / 2.0;
    (annualVarianceOf(w, mid) < target ? lo : hi) = mid;
  }
  return (lo + hi) / 2.0;
}

float rounded(double x, double scale) { return static_cast<float>(std::round(x * scale) / scale); }

}  // namespace

YearToYearVariability measureYearToYear(const ObservedSeries& series) {
  const TemperatureStatistics t = measureTemperatures(series);
  YearToYearVariability v;
  v.years = static_cast<int>(t.annualTmax.size());
  // The order Tmax, Tmin, precipitation is shared with kNames and with the index k throughout the
  // fit.
  const std::vector<std::array<double, 12>>* monthly[3] = {&t.monthlyTmax, &t.monthlyTmin, &t.monthlyPrecipitation};
  const std::vector<double>* annual[3] = {&t.annualTmax, &t.annualTmin, &t.annualPrecipitation};
  for (size_t k = 0; k < 3; ++k) {
    for (size_t m = 0; m < 12; ++m) {
      std::vector<double> values;
      for (const std::array<double, 12>& year : *monthly[k]) values.push_back(year[m]);
      v.monthlyVariance[k][m] = varianceOf(values);
      double s = 0;
      for (double x : values) s += x;
      v.monthlyMean[k][m] = values.empty() ? 0.0 : s / static_cast<double>(values.size());
    }
    v.annualVariance[k] = varianceOf(*annual[k]);
  }
  return v;
}

LowFrequencyFit fitLowFrequency(const StationModel& daily, const YearToYearVariability& observed,
                                const ModelSimulator& simulate, int iterations) {
  LowFrequencyFit fit;
  // The excesses: monthly in the perturbation's own units squared (C^2; for
  // precipitation the factor's variance), annual in the statistic's.
  std::array<std::array<double, 12>, 3> monthlyExcess{};
  std::array<double, 3> annualExcess{};
  std::array<std::array<double, 12>, 3> precipitationMean{};  // generated monthly totals, for the annual sizes
  // Starts from the daily model on each call, so the reduction of the daily deviations does not
  // compound over the rounds.
  auto build = [&]() {
    StationModel model = daily;
    LowFrequency lf;
    for (size_t k = 0; k < 3; ++k) {
      std::array<double, 12> smoothed = harmonicSmooth(monthlyExcess[k], kHarmonics);
      std::array<double, 12> size{};  // each month's contribution to the year's statistic
      for (size_t m = 0; m < 12; ++m) {
        // Smoothing or a negative gap can leave a variance below 0, which gives no perturbation;
        // the stored excess keeps its sign for later rounds.
        const double sd = std::sqrt(std::max(smoothed[m], 0.0));
        lf.stdDev[k][static_cast<int>(m) + 1] = rounded(sd, 1000.0);
        // A month's temperature counts for a twelfth of the annual mean, whereas a precipitation
        // factor acts on the month's total: a deviation of 0.2 on a total of 50 adds 10.
        size[m] = k == LowFrequency::kPrecipitation ? sd * precipitationMean[k][m] : sd / 12.0;
      }
      lf.persistence[k] = rounded(persistenceFor(size, std::max(annualExcess[k], 0.0)), 10000.0);
    }
    // The daily deviations less the perturbations' share of the daily variance.
    for (auto [moments, k] : {std::pair{&model.tmax, size_t{0}}, std::pair{&model.tmin, size_t{1}}})
      for (int m = 1; m <= 12; ++m) {
        const double s2 = double(lf.stdDev[k][m]) * double(lf.stdDev[k][m]);
        for (MonthlyValues* sd : {&(*moments)->wetStdDev, &(*moments)->dryStdDev}) {
          // The floor keeps at least half of the daily deviation. A daily 4.0 with a perturbation
          // of 1.5 becomes sqrt(16 - 2.25) = 3.708, but 2.0 with 1.9 stops at 1.0.
          const double d2 = double((*sd)[m]) * double((*sd)[m]);
          (*sd)[m] = rounded(std::sqrt(std::max(d2 - s2, 0.25 * d2)), 1000.0);
        }
      }
    model.lowFrequency = lf;
    return model;
  };
  auto describe = [&](const char* what, const YearToYearVariability& g) {
    std::string line = what;
    for (size_t k = 0; k < 3; ++k) {
      double o = 0, s = 0;
      for (size_t m = 0; m < 12; ++m) o += std::sqrt(observed.monthlyVariance[k][m]), s += std::sqrt(g.monthlyVariance[k][m]);
      char text[160];
      std::snprintf(text, sizeof text, "; %s SD monthly %.3f (obs %.3f), annual %.3f (obs %.3f)", kNames[k], s / 12.0,
                    o / 12.0, std::sqrt(g.annualVariance[k]), std::sqrt(observed.annualVariance[k]));
      line += text;
    }
    fit.lines.push_back(line);
  };
  StationModel base = daily;
  // Perturbations already in the model would hide part of the gap to be measured.
  base.lowFrequency.reset();
  const YearToYearVariability alone = measureYearToYear(simulate(base));
  describe("daily model alone", alone);
  for (size_t k = 0; k < 3; ++k) {
    for (size_t m = 0; m < 12; ++m) {
      const double gap = observed.monthlyVariance[k][m] - alone.monthlyVariance[k][m];
      if (k == LowFrequency::kPrecipitation) {
        const double mu = alone.monthlyMean[k][m];
        // A factor of mean 1 and variance s2, independent of the total, adds s2 (variance +
        // mean^2) to the total's variance; dividing the gap by that sum gives s2. With variance
        // 400, mean 50 and a gap of 290, s2 = 290 / 2900 = 0.1.
        const double denominator = alone.monthlyVariance[k][m] + mu * mu;
        monthlyExcess[k][m] = denominator > 0 ? gap / denominator : 0.0;
        precipitationMean[k][m] = mu;
      } else {
        monthlyExcess[k][m] = gap;
      }
    }
    annualExcess[k] = observed.annualVariance[k] - alone.annualVariance[k];
  }
  fit.model = build();
  for (int i = 1; i <= iterations; ++i) {
    const YearToYearVariability g = measureYearToYear(simulate(fit.model));
    describe(("with the perturbations, round " + std::to_string(i)).c_str(), g);
    // The last round measures without correcting, so the last line describes the model returned.
    // Three iterations make two corrections and, with the first run, four simulations.
    if (i == iterations) break;
    for (size_t k = 0; k < 3; ++k) {
      for (size_t m = 0; m < 12; ++m) {
        const double gap = observed.monthlyVariance[k][m] - g.monthlyVariance[k][m];
        if (k == LowFrequency::kPrecipitation) {
          const double mu = g.monthlyMean[k][m];
          const double denominator = g.monthlyVariance[k][m] + mu * mu;
          if (denominator > 0) monthlyExcess[k][m] += gap / denominator;
        } else {
          // The gap is what remains with the current perturbations in place, so it is added: an
          // excess of 0.50 with 2.0 observed and 1.8 simulated becomes 0.70.
          monthlyExcess[k][m] += gap;
        }
      }
      annualExcess[k] += observed.annualVariance[k] - g.annualVariance[k];
    }
    fit.model = build();
  }
  fit.fitted = true;
  return fit;
}

}  // namespace kova::stats
