#pragma once

#include <array>
#include <string>
#include <vector>

#include "records/station_rainfall_model.h"
#include "tools/stats/series/observed_series.h"

namespace kova::stats {

// Wet-day amount distributions fitted by maximum likelihood to one sample
// of amounts in the units of station_rainfall_model.h (all above 0).
struct AmountCandidate {
  RainfallAmounts amounts;
  double negativeLogLikelihood = 0.0;
  int parameters = 0;
  std::vector<double> standardErrors;  // in the order of the file's values; empty when not estimable
  double aic() const { return 2.0 * negativeLogLikelihood + 2.0 * parameters; }
  double bic(double n) const { return 2.0 * negativeLogLikelihood + std::log(n) * parameters; }
};

// The mixed exponential by expectation-maximization (Wilks 1998), the
// small-mean component first. 3 parameters.
AmountCandidate fitMixedExponential(const std::vector<double>& y);
// A gamma body cut at a threshold, with generalized Pareto excesses above
// it (Coles 2001, ch. 4): for each threshold in kTailThresholds (quantiles
// of the sample) the body by truncated-gamma likelihood, the tail share by
// its count, the excesses by fitGpd; the threshold of the largest whole
// likelihood is kept, and counts as a parameter (6 in all). Tail shapes
// beyond +-0.5 are held at the bound.
AmountCandidate fitGammaPareto(const std::vector<double>& y);
inline constexpr double kTailThresholds[] = {0.70, 0.75, 0.80, 0.85, 0.90, 0.95};
// The gamma density's negative log-likelihood of y below a threshold, the
// density cut there (threshold <= 0: not cut).
double truncatedGammaNegativeLogLikelihood(const std::vector<double>& y, double shape, double scale,
                                           double threshold);

// Each season's candidates, and the one of least AIC.
struct SeasonAmountsFit {
  int wetDays = 0;
  std::vector<AmountCandidate> candidates;
  size_t chosen = 0;
};
struct StationRainfallFit {
  StationRainfallModel model;
  std::array<SeasonAmountsFit, 4> seasons;
};
inline constexpr int kLeastWetDaysOfSeason = 40;

// Amounts of wet days (0.1 mm or more) of each season, scaled by their
// calendar month's observed mean wet-day amount. Throws Stop when a
// season has fewer than kLeastWetDaysOfSeason wet days.
StationRainfallFit fitStationRainfall(const ObservedSeries& series);

// The AMOUNTS entries and the comments with the evidence, for the station
// model file; and the lines init prints.
std::string formatRainfallEntries(const StationRainfallFit& fit);
std::string formatRainfallFitReport(const StationRainfallFit& fit);

}  // namespace kova::stats
