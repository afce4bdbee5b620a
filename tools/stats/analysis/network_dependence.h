#pragma once

#include <array>
#include <vector>

#include "records/network.h"
#include "tools/stats/analysis/spells.h"  // seasonOfMonth
#include "tools/stats/series/network_series.h"

namespace kova::stats {

// The dependence between a network's stations, estimated from their daily
// series on the days they have in common, and the latent correlations of
// kova's network field (generator/network_field.h) that give it back.
//
// By season: the matrices are written for DJF, MAM, JJA and SON, so that
// each pair's estimate rests on a quarter of its common days rather than
// a twelfth (docs/network.md).
inline constexpr int kNetworkSeasons = 4;
const char* seasonMonths(int season);  // as the network file names them: "12,1,2", "3-5", ...

// A station's series in the forms the estimators use, by day.
struct StationScores {
  std::vector<signed char> wet;      // 1 wet (>= 0.1 mm), 0 dry, -1 no value
  std::vector<float> amountScore;    // the normal score of a wet day's amount among its month's wet days
  std::vector<float> tmaxAnomaly;    // standardized by month and wet state
  std::vector<float> tminAnomaly;
  // The two-state Markov chain of occurrence by month: P(wet | dry before)
  // and P(wet | wet before), from consecutive observed days.
  std::array<double, 12> pwd{}, pww{};
};
StationScores scoresOf(const NetworkSeries& network, size_t station);

struct Correlation {
  double value = 0.0;  // NaN with fewer than 3 days
  long days = 0;       // the pair's sample
};
// Over the days of `season` (-1: all days) on which both have a value:
// the wet/dry (phi) correlation, the correlation of the amounts' normal
// scores on days wet at both, and of the Tmax or Tmin anomalies.
Correlation wetDryCorrelation(const NetworkSeries& n, const StationScores& a, const StationScores& b, int season);
Correlation amountCorrelation(const NetworkSeries& n, const StationScores& a, const StationScores& b, int season);
Correlation anomalyCorrelation(const NetworkSeries& n, const StationScores& a, const StationScores& b, int season,
                               bool tmax);
// Days on which both stations have a precipitation value.
long commonDays(const StationScores& a, const StationScores& b);

// Wilks's calibration of the occurrence matrix by simulation (Wilks 1998,
// J. Hydrol. 210, section 3.1): the latent correlation whose thresholded
// normal pair, each station's Markov chain with the months of `season`,
// has the wet/dry correlation `target`. Bisection on common random
// numbers (one fixed sequence of `days` deviate pairs), so the simulated
// correlation is monotone in the latent one. Within -0.99..0.999.
double latentOccurrenceCorrelation(const StationScores& a, const StationScores& b, int season, double target,
                                   long days = 40000);
// The wet/dry correlation of that simulation at latent correlation rho.
double simulatedWetDryCorrelation(const StationScores& a, const StationScores& b, int season, double rho, long days);

// Every pair's estimates by season: [season][variable] matrices of the
// wet/dry correlation (kOccurrence), the amounts' normal-score correlation
// (kAmount) and the mean of the Tmax and Tmin anomaly correlations
// (kResidual, the one that is there when the other is not); NaN off the
// diagonal where a pair has fewer than 3 days. `days` holds the wet/dry
// sample of each pair and season.
struct SeasonalDependence {
  std::array<std::array<CorrelationMatrix, kSharedVariables>, kNetworkSeasons> matrices;
  std::array<CorrelationMatrix, kNetworkSeasons> days;
};
SeasonalDependence seasonalDependence(const NetworkSeries& network, const std::vector<StationScores>& scores);

// Great-circle distance, km.
double distanceKm(double lat1, double lon1, double lat2, double lon2);

// The network's areal-mean daily precipitation on the days every station
// has a value: its mean and SD, the days some station is wet, the days all
// are dry, and its annual maxima (years with at least 330 such days).
struct ArealStatistics {
  long days = 0;
  double mean = 0.0, sd = 0.0;
  double anyWetFraction = 0.0, allDryFraction = 0.0;
  std::vector<double> annualMaxima;
  double meanAnnualMaximum = 0.0;
  double returnLevel10 = 0.0, returnLevel50 = 0.0;  // Gumbel by moments; 0 without a fit
};
ArealStatistics arealStatistics(const NetworkSeries& network);

}  // namespace kova::stats
