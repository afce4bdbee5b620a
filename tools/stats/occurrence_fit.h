#pragma once

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "records/station_occurrence_model.h"
#include "tools/stats/observed_series.h"

namespace kova::stats {

// The order of the wet/dry chain fitted to an observed series by season
// (records/station_occurrence_model.h): the first-order, hybrid and
// second-order chains by maximum likelihood on the same triples of days,
// the order of least BIC kept (Katz 1981: BIC estimates a chain's order
// consistently, AIC tends to choose too high an order).
//
// Counts of consecutive triples: n[dayBefore][yesterday][today], 0 dry and
// 1 wet (from 0.1 mm), a triple counting for the season of its last day.
// A triple with a missing day, or one that spans a gap in the dates, is
// left out.
struct TripleCounts {
  std::array<std::array<std::array<double, 2>, 2>, 2> n{};
  double total() const;
};
std::array<TripleCounts, 4> countTriples(const ObservedSeries& series);

struct OrderCandidate {
  OccurrenceOrder order = OccurrenceOrder::kFirst;
  double logLikelihood = 0.0;
  int parameters = 0;
  double aic() const { return -2.0 * logLikelihood + 2.0 * parameters; }
  double bic(double n) const { return -2.0 * logLikelihood + std::log(n) * parameters; }
};

// A transition probability with its standard error, sqrt(q (1 - q) / n).
struct Probability {
  double value = 0.0, standardError = 0.0;
  double days = 0.0;  // the conditioning days it rests on
};

struct SeasonOccurrenceFit {
  TripleCounts counts;
  std::vector<OrderCandidate> candidates;  // first, then hybrid and second where estimable
  size_t chosen = 0;
  SeasonOccurrence occurrence;  // the chosen order's entry
  // P(wet | day before, yesterday): [dayBefore][yesterday]; and the
  // first-order P(wet | yesterday).
  std::array<std::array<Probability, 2>, 2> secondOrder{};
  std::array<Probability, 2> firstOrder{};
  // The log odds ratios and their standard errors (sqrt of the sum of the
  // reciprocal counts); 0 when a count is 0.
  double afterDry = 0.0, afterDryError = 0.0, afterWet = 0.0, afterWetError = 0.0;
};

// A higher order is a candidate only when each of its conditioning states
// has wet and dry outcomes (the odds ratio is then finite).
SeasonOccurrenceFit fitSeasonOccurrence(const TripleCounts& counts);

struct StationOccurrenceFit {
  StationOccurrenceModel model;
  std::array<SeasonOccurrenceFit, 4> seasons;
};
// Throws StatsError when a season has fewer than kLeastTriplesOfSeason triples.
StationOccurrenceFit fitStationOccurrence(const ObservedSeries& series);
inline constexpr double kLeastTriplesOfSeason = 90.0;

// The OCCURRENCE entries with the evidence as comments, for the station
// model file; and the lines init prints.
std::string formatOccurrenceEntries(const StationOccurrenceFit& fit);
std::string formatOccurrenceFitReport(const StationOccurrenceFit& fit);

}  // namespace kova::stats
