/*
 * Decides for each season whether the chance of a wet day depends on yesterday alone or also on
 * the day before. fitStationOccurrence walks the series twice: the first pass gives monthly
 * frequencies, and the second gives each triple of days a first-order probability interpolated
 * from them. fitSeasonOccurrence then fits a log odds ratio for each state of yesterday by maximum
 * likelihood and keeps the candidate order of least AIC. The two format functions print the result
 * as file entries or as a report.
 */
#include "tools/stats/analysis/occurrence_fit.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "inputs/station_occurrence_entries.h"
#include "records/station_model.h"
#include "textio/stop.h"
#include "tools/stats/analysis/monthly_summary.h"
#include "tools/stats/series/series_calendar.h"

namespace kova::stats {
namespace {

constexpr const char* kSeasonNames[4] = {"DJF", "MAM", "JJA", "SON"};

// Takes counts, not probabilities, and gives the binomial standard error: 70 dry and 30 wet days
// give 0.3 +- sqrt(0.21 / 100) = 0.046. Without days the defaults stay, which avoids 0 / 0.
Probability probability(double dry, double wet) {
  Probability p;
  p.days = dry + wet;
  if (p.days > 0.0) {
    p.value = wet / p.days;
    p.standardError = std::sqrt(p.value * (1.0 - p.value) / p.days);
  }
  return p;
}

const char* orderName(OccurrenceOrder o) {
  switch (o) {
    case OccurrenceOrder::kFirst: return "first order";
    case OccurrenceOrder::kHybrid: return "hybrid (second order after a dry day)";
    case OccurrenceOrder::kSecond: return "second order";
  }
  return "";
}

}  // namespace

double TripleCounts::total() const {
  double t = 0.0;
  for (const auto& a : n)
    for (const auto& b : a)
      for (double v : b) t += v;
  return t;
}

namespace {

// Calls f(date, dayBefore, yesterday, today) for each triple of
// consecutive days with values, 0 dry and 1 wet.
template <class F>
void forEachTriple(const ObservedSeries& series, F f) {
  const SeriesCalendar calendar = calendarOf(series);
  std::optional<Date> previousDate;
  // Four consecutive days with values make run 1, 2, 3, 4, so f is called for the third and the
  // fourth. A missing value or a gap in the dates starts again, and three new days are needed
  // before the next call.
  int run = 0;  // consecutive days with a value, up to the latest
  int dayBefore = 0, yesterday = 0;
  for (const ObservedDay& day : series.days) {
    if (!day.precipitation) {
      run = 0;
      previousDate.reset();
      continue;
    }
    const int today = *day.precipitation >= kWetDayThreshold ? 1 : 0;
    run = previousDate && isNextDay(*previousDate, day.date, calendar) ? run + 1 : 1;
    // After a restart the two remembered states are stale, but by the time run reaches 3 both have
    // been overwritten.
    if (run >= 3) f(day.date, dayBefore, yesterday, today);
    dayBefore = yesterday;
    yesterday = today;
    previousDate = day.date;
  }
}

}  // namespace

std::array<TripleCounts, 12> countTriples(const ObservedSeries& series) {
  std::array<TripleCounts, 12> counts;
  // A triple belongs to the month of its last day, even when the earlier two lie in the month
  // before.
  forEachTriple(series, [&](const Date& d, int b, int y, int t) {
    counts[size_t(d.month - 1)].n[size_t(b)][size_t(y)][size_t(t)] += 1.0;
  });
  return counts;
}

// Splits the first-order probability p into one value for a dry and one for a wet day before, with
// odds ratio r between them, such that their mean, the wet case weighted by p, is again p. For p =
// 0.5 and r = 4 the root is 2, giving 1/3 after dry and 2/3 after wet. Written this way the
// solution has no division by r - 1, so r = 1 simply returns p. The fmax guards the root against
// rounding below zero.
double higherOrderProbability(double p, double r, int dayBeforeWet) {
  const double q0 = 2.0 * p / (1.0 + std::sqrt(std::fmax(1.0 + 4.0 * p * (1.0 - p) * (r - 1.0), 0.0)));
  return dayBeforeWet ? r * q0 / ((1.0 - q0) + r * q0) : q0;
}

// Rebuilds single triples from counts, one for each counted day. The dates are gone, so all days
// with the same state yesterday share one pooled first-order probability.
std::vector<DayTriple> triplesOf(const TripleCounts& c) {
  std::vector<DayTriple> triples;
  double p[2];
  for (size_t y = 0; y < 2; ++y) {
    const double wet = c.n[0][y][1] + c.n[1][y][1], all = wet + c.n[0][y][0] + c.n[1][y][0];
    p[y] = all > 0.0 ? wet / all : 0.0;
  }
  for (int b = 0; b < 2; ++b)
    for (int y = 0; y < 2; ++y)
      for (int t = 0; t < 2; ++t)
        for (double k = 0; k < c.n[size_t(b)][size_t(y)][size_t(t)]; ++k) triples.push_back({p[y], b, y, t});
  return triples;
}

namespace {

// The log-likelihood of today's states after yesterday's state y, each
// day's probabilities made as the generator makes them from the day's
// first-order probability and the log odds ratio theta.
double conditionalLogLikelihood(const std::vector<DayTriple>& triples, int y, double theta) {
  // At theta = 0 the ratio is 1 and each day keeps its first-order probability, so the same
  // function also gives the first-order likelihood. Days with the other state yesterday are
  // skipped; the two sums are therefore independent and can be maximised separately and added.
  const double r = std::exp(theta);
  double ll = 0.0;
  for (const DayTriple& d : triples) {
    if (d.yesterday != y) continue;
    const double q = higherOrderProbability(d.firstOrder, r, d.dayBefore);
    ll += d.today ? std::log(q) : std::log1p(-q);
  }
  return ll;
}

// The maximum over theta within the file's bounds (golden section: the
// likelihood has one maximum there), and the standard error from the
// curvature at it.
struct ThetaFit {
  double theta = 0.0, standardError = 0.0, logLikelihood = 0.0;
};
ThetaFit fitTheta(const std::vector<DayTriple>& triples, int y) {
  // g is about 0.618. Dividing the interval in this ratio lets one inner point serve again in the
  // next round, so each round needs only one new likelihood.
  const double bound = double(kLargestLogOddsRatio), g = (std::sqrt(5.0) - 1.0) / 2.0;
  double a = -bound, b = bound;
  double x1 = b - g * (b - a), x2 = a + g * (b - a);
  double f1 = conditionalLogLikelihood(triples, y, x1), f2 = conditionalLogLikelihood(triples, y, x2);
  for (int i = 0; i < 100 && b - a > 1e-9; ++i) {
    if (f1 < f2) {
      // The order of these assignments matters: x2 and f2 must move to x1 and f1 before x2 is
      // replaced.
      a = x1, x1 = x2, f1 = f2, x2 = a + g * (b - a), f2 = conditionalLogLikelihood(triples, y, x2);
    } else {
      b = x2, x2 = x1, f2 = f1, x1 = b - g * (b - a), f1 = conditionalLogLikelihood(triples, y, x1);
    }
  }
  ThetaFit t;
  t.theta = 0.5 * (a + b);
  t.logLikelihood = conditionalLogLikelihood(triples, y, t.theta);
  const double h = 1e-3;
  // A second difference approximates the curvature of the log-likelihood, and the standard error
  // is the inverse root of its negative: a curvature of -25 gives 0.2. Where the curve is not bent
  // downwards the error is reported as 0.
  const double curvature = (conditionalLogLikelihood(triples, y, t.theta + h) - 2.0 * t.logLikelihood +
                            conditionalLogLikelihood(triples, y, t.theta - h)) / (h * h);
  t.standardError = curvature < 0.0 ? 1.0 / std::sqrt(-curvature) : 0.0;
  return t;
}

// Both outcomes after each day-before state, with yesterday's state y: the
// odds ratio is then finite.
bool estimable(const TripleCounts& c, size_t y) {
  // If, say, each day after wet-dry were wet, the likelihood would keep rising with theta and the
  // search would only run into its bound.
  return c.n[0][y][0] > 0.0 && c.n[0][y][1] > 0.0 && c.n[1][y][0] > 0.0 && c.n[1][y][1] > 0.0;
}

}  // namespace

// firstOrderParameters is the number of frequencies the caller estimated for the triples'
// first-order probabilities. Each fitted odds ratio adds one to it in the candidates' penalties.
SeasonOccurrenceFit fitSeasonOccurrence(const std::vector<DayTriple>& triples, int firstOrderParameters) {
  SeasonOccurrenceFit f;
  TripleCounts& c = f.counts;
  for (const DayTriple& d : triples) c.n[size_t(d.dayBefore)][size_t(d.yesterday)][size_t(d.today)] += 1.0;
  for (size_t y = 0; y < 2; ++y) {
    f.firstOrder[y] = probability(c.n[0][y][0] + c.n[1][y][0], c.n[0][y][1] + c.n[1][y][1]);
    for (size_t b = 0; b < 2; ++b) f.secondOrder[b][y] = probability(c.n[b][y][0], c.n[b][y][1]);
  }
  const double first[2] = {conditionalLogLikelihood(triples, 0, 0.0), conditionalLogLikelihood(triples, 1, 0.0)};
  const int k = firstOrderParameters;
  f.candidates.push_back({OccurrenceOrder::kFirst, first[0] + first[1], k});
  const bool afterDry = estimable(c, 0), afterWet = estimable(c, 1);
  ThetaFit dry, wet;
  if (afterDry) {
    dry = fitTheta(triples, 0);
    f.afterDry = dry.theta, f.afterDryError = dry.standardError;
    // The hybrid frees only the ratio after a dry day; days after a wet one keep their first-order
    // likelihood.
    f.candidates.push_back({OccurrenceOrder::kHybrid, dry.logLikelihood + first[1], k + 1});
  }
  if (afterWet) {
    wet = fitTheta(triples, 1);
    f.afterWet = wet.theta, f.afterWetError = wet.standardError;
  }
  // Second order needs both ratios. If only the one after a wet day can be estimated, it is kept
  // for the report but no candidate uses it.
  if (afterDry && afterWet)
    f.candidates.push_back({OccurrenceOrder::kSecond, dry.logLikelihood + wet.logLikelihood, k + 2});
  // The strict comparison leaves a tie with the earlier, simpler order. An extra parameter must
  // raise the log-likelihood by more than 1: -500 with 6 parameters has AIC 1012, and -499.5 with
  // 7 has 1013, so the first stays.
  for (size_t i = 1; i < f.candidates.size(); ++i)
    if (f.candidates[i].aic() < f.candidates[f.chosen].aic()) f.chosen = i;
  f.occurrence.order = f.candidates[f.chosen].order;
  // The model receives only the ratios its order uses, while f keeps all fitted ones for printing.
  if (f.occurrence.order != OccurrenceOrder::kFirst) f.occurrence.afterDry = static_cast<float>(f.afterDry);
  if (f.occurrence.order == OccurrenceOrder::kSecond) f.occurrence.afterWet = static_cast<float>(f.afterWet);
  return f;
}

namespace {

// The first-order probability of a day, as the generator has it: the
// months' frequencies interpolated linearly between the middles of the
// months (a month's own frequency where a neighbour has none).
double dayProbability(const std::array<std::array<double, 2>, 12>& monthly, const Date& d, int y) {
  const size_t m = size_t(d.month - 1);
  // The middle of each month is put at day 15.5. With 0.2 in January and 0.4 in February, 31
  // January gets 0.2 + 0.508 * 0.2 = 0.302 and 1 February 0.4 - 0.475 * 0.2 = 0.305, so there is
  // almost no step between months.
  const double fromMiddle = (double(d.day) - 15.5) / 30.5;
  // Adding 11 steps back one month without going below zero in an unsigned index; January's
  // earlier neighbour is December.
  const size_t other = fromMiddle >= 0.0 ? (m + 1) % 12 : (m + 11) % 12;
  const double own = monthly[m][size_t(y)], next = monthly[other][size_t(y)];
  if (std::isnan(next)) return own;
  return own + std::fabs(fromMiddle) * (next - own);
}

}  // namespace

StationOccurrenceFit fitStationOccurrence(const ObservedSeries& series) {
  const std::array<TripleCounts, 12> months = countTriples(series);
  std::array<std::array<double, 2>, 12> monthly;
  std::array<int, 4> parameters{};
  for (size_t m = 0; m < 12; ++m)
    for (size_t y = 0; y < 2; ++y) {
      const TripleCounts& c = months[m];
      const double wet = c.n[0][y][1] + c.n[1][y][1], all = wet + c.n[0][y][0] + c.n[1][y][0];
      // NaN marks a month without such days, so that dayProbability can tell it from a true
      // frequency of 0. Only frequencies that exist count as parameters of their season, at most
      // six.
      monthly[m][y] = all > 0.0 ? wet / all : std::nan("");
      if (all > 0.0) ++parameters[size_t(seasonOfCalendarMonth(int(m) + 1))];
    }
  std::array<std::vector<DayTriple>, 4> triples;
  // This repeats the walk of countTriples, so the month of each triple has its own frequency for
  // that state of yesterday; only the neighbour's can be NaN.
  forEachTriple(series, [&](const Date& d, int b, int y, int t) {
    triples[size_t(seasonOfCalendarMonth(d.month))].push_back({dayProbability(monthly, d, y), b, y, t});
  });
  StationOccurrenceFit fit;
  for (size_t s = 0; s < 4; ++s) {
    const double n = double(triples[s].size());
    // One season with too few triples stops the whole fit, as the model needs an order for all
    // four.
    if (n < kLeastTriplesOfSeason)
      throw Stop(ExitStatus::kBadInput, series.source + ": " + std::to_string(static_cast<long>(n)) +
                                            " triples of consecutive days with precipitation in " + kSeasonNames[s] +
                                            "; the wet/dry chain's order needs " +
                                            std::to_string(static_cast<long>(kLeastTriplesOfSeason)) + " at least");
    fit.seasons[s] = fitSeasonOccurrence(triples[s], parameters[s]);
    fit.model.seasons[s] = fit.seasons[s].occurrence;
  }
  return fit;
}

namespace {

std::string seasonLines(const SeasonOccurrenceFit& f, int season, const std::string& indent) {
  char text[240];
  std::string t;
  const double n = f.counts.total();
  std::snprintf(text, sizeof text, "%s%s: %.0f triples of days\n", indent.c_str(), kSeasonNames[season], n);
  t += text;
  for (size_t k = 0; k < f.candidates.size(); ++k) {
    const OrderCandidate& c = f.candidates[k];
    // The BIC takes the number of triples as its sample size and is printed for comparison only;
    // the choice rests on the AIC.
    std::snprintf(text, sizeof text, "%s  %s: log-likelihood %.2f, AIC %.2f, BIC %.2f%s\n", indent.c_str(),
                  orderName(c.order), c.logLikelihood, c.aic(), c.bic(n), k == f.chosen ? " (chosen)" : "");
    t += text;
  }
  const auto& q = f.secondOrder;
  // The first index of q is the day before and the second is yesterday, in the order of the
  // letters: WD is q[1][0], a wet day followed by a dry one.
  std::snprintf(text, sizeof text,
                "%s  P(wet | day before, yesterday): DD %.3f +- %.3f, WD %.3f +- %.3f, DW %.3f +- %.3f, WW %.3f +- "
                "%.3f\n",
                indent.c_str(), q[0][0].value, q[0][0].standardError, q[1][0].value, q[1][0].standardError,
                q[0][1].value, q[0][1].standardError, q[1][1].value, q[1][1].standardError);
  t += text;
  std::snprintf(text, sizeof text,
                "%s  log odds ratios, day before wet against dry: after a dry day %.3f +- %.3f, after a wet day "
                "%.3f +- %.3f\n",
                indent.c_str(), f.afterDry, f.afterDryError, f.afterWet, f.afterWetError);
  t += text;
  return t;
}

}  // namespace

std::string formatOccurrenceEntries(const StationOccurrenceFit& fit) {
  std::string t = "# the wet/dry chain's order by season: log odds ratios of a wet day, the day before wet against\n"
                  "# dry, after a dry and after a wet day; the order of least AIC of each season\n";
  // The summaries carry the "# " prefix so that they stand as comments beside the entries. The
  // second loop then writes one keyword line for each season.
  for (int s = 0; s < 4; ++s) t += seasonLines(fit.seasons[size_t(s)], s, "# ");
  for (int s = 0; s < 4; ++s)
    t += std::string(kOccurrenceKeyword) + " " + formatOccurrenceEntry(fit.model.seasons[size_t(s)], s) + "\n";
  return t;
}

std::string formatOccurrenceFitReport(const StationOccurrenceFit& fit) {
  std::string t = "the wet/dry chain's order (maximum likelihood on triples of consecutive days; the least AIC "
                  "chosen):\n";
  for (int s = 0; s < 4; ++s) t += seasonLines(fit.seasons[size_t(s)], s, "  ");
  return t;
}

}  // namespace kova::stats
