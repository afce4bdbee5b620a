#pragma once

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "records/station_occurrence_model.h"
#include "tools/stats/series/observed_series.h"

namespace kova::stats {

// The order of the wet/dry chain fitted to an observed series by season
// (records/station_occurrence_model.h): the first-order, hybrid and
// second-order chains by maximum likelihood on the same triples of days,
// the order of least BIC kept (Katz 1981: BIC estimates a chain's order
// consistently, AIC tends to choose too high an order).
//
// Each day's probabilities are made as the generator makes them
// (generator/occurrence_order.h), from the day's first-order probability
// and the season's log odds ratios, which are fitted by maximum likelihood
// given the first-order ones. The day's first-order probability is the
// months' frequencies interpolated between the middles of the months, as
// the generator interpolates the statistics file's: pooled over a season
// whose months differ, the wet days bunch into the wetter weeks and a
// first-order chain looks like one of higher order (in 300 years of the
// first-order Seattle station, a log odds ratio of 0.35 in one season
// pooled; 0.13 or less given the day's probability), which the generator
// would then add to the seasonal cycle it already has.
//
// Counts of consecutive triples: n[dayBefore][yesterday][today], 0 dry and
// 1 wet (from 0.1 mm), by the calendar month of the last day, January
// first. A triple with a missing day, or one that spans a gap in the dates,
// is left out.
struct TripleCounts {
  std::array<std::array<std::array<double, 2>, 2>, 2> n{};
  double total() const;
};
std::array<TripleCounts, 12> countTriples(const ObservedSeries& series);

// The generator's q0 (dayBeforeWet 0) or q1 for the first-order p and odds
// ratio r, in double.
double higherOrderProbability(double p, double r, int dayBeforeWet);

// One triple, with its last day's first-order probability of a wet day
// after yesterday's state.
struct DayTriple {
  double firstOrder = 0.0;
  int dayBefore = 0, yesterday = 0, today = 0;
};
// The triples of the counts, each with the counts' first-order frequency:
// a season of constant probabilities.
std::vector<DayTriple> triplesOf(const TripleCounts& counts);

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
  TripleCounts counts;  // of the season's months together
  std::vector<OrderCandidate> candidates;  // first, then hybrid and second where estimable
  size_t chosen = 0;
  SeasonOccurrence occurrence;  // the chosen order's entry
  // P(wet | day before, yesterday): [dayBefore][yesterday]; and the
  // first-order P(wet | yesterday).
  std::array<std::array<Probability, 2>, 2> secondOrder{};
  std::array<Probability, 2> firstOrder{};
  // The fitted log odds ratios and their standard errors (from the
  // likelihood's curvature); 0 where not estimable.
  double afterDry = 0.0, afterDryError = 0.0, afterWet = 0.0, afterWetError = 0.0;
};

// A higher order is a candidate only when each of its conditioning states
// has wet and dry outcomes (the odds ratio is then finite). The first
// order has `firstOrderParameters` (the months' probabilities, two a month
// with days), the hybrid one more, the second order two more.
SeasonOccurrenceFit fitSeasonOccurrence(const std::vector<DayTriple>& triples, int firstOrderParameters);

struct StationOccurrenceFit {
  StationOccurrenceModel model;
  std::array<SeasonOccurrenceFit, 4> seasons;
};
// Throws Stop when a season has fewer than kLeastTriplesOfSeason triples.
StationOccurrenceFit fitStationOccurrence(const ObservedSeries& series);
inline constexpr double kLeastTriplesOfSeason = 90.0;

// The OCCURRENCE entries with the evidence as comments, for the station
// model file; and the lines init prints.
std::string formatOccurrenceEntries(const StationOccurrenceFit& fit);
std::string formatOccurrenceFitReport(const StationOccurrenceFit& fit);

}  // namespace kova::stats
