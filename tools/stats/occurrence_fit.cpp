#include "tools/stats/occurrence_fit.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "inputs/station_occurrence_entries.h"
#include "records/station_model.h"
#include "tools/stats/monthly_summary.h"
#include "tools/stats/series_calendar.h"
#include "tools/stats/stats_error.h"

namespace kova::stats {
namespace {

constexpr const char* kSeasonNames[4] = {"DJF", "MAM", "JJA", "SON"};

// Sum of n log(n / total) over the outcomes of one conditioning state: its
// share of the log-likelihood at the maximum.
double stateLogLikelihood(double dry, double wet) {
  const double total = dry + wet;
  double ll = 0.0;
  if (dry > 0.0) ll += dry * std::log(dry / total);
  if (wet > 0.0) ll += wet * std::log(wet / total);
  return ll;
}

Probability probability(double dry, double wet) {
  Probability p;
  p.days = dry + wet;
  if (p.days > 0.0) {
    p.value = wet / p.days;
    p.standardError = std::sqrt(p.value * (1.0 - p.value) / p.days);
  }
  return p;
}

// The log odds ratio of wet today, the day before wet against dry, for
// yesterday's state y; none when a count is 0.
struct OddsRatio {
  double value = 0.0, standardError = 0.0;
};
std::optional<OddsRatio> logOddsRatio(const TripleCounts& c, int y) {
  const double a = c.n[1][y][1], b = c.n[1][y][0], d = c.n[0][y][1], e = c.n[0][y][0];
  if (!(a > 0.0 && b > 0.0 && d > 0.0 && e > 0.0)) return std::nullopt;
  return OddsRatio{std::log(a / b) - std::log(d / e), std::sqrt(1.0 / a + 1.0 / b + 1.0 / d + 1.0 / e)};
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

std::array<TripleCounts, 4> countTriples(const ObservedSeries& series) {
  const SeriesCalendar calendar = calendarOf(series);
  std::array<TripleCounts, 4> counts;
  // The two latest days, when each has a value and follows the one before.
  std::optional<Date> previousDate;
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
    if (run >= 3) counts[size_t(seasonOfCalendarMonth(day.date.month))].n[size_t(dayBefore)][size_t(yesterday)]
                        [size_t(today)] += 1.0;
    dayBefore = yesterday;
    yesterday = today;
    previousDate = day.date;
  }
  return counts;
}

SeasonOccurrenceFit fitSeasonOccurrence(const TripleCounts& c) {
  SeasonOccurrenceFit f;
  f.counts = c;
  for (size_t y = 0; y < 2; ++y) {
    f.firstOrder[y] = probability(c.n[0][y][0] + c.n[1][y][0], c.n[0][y][1] + c.n[1][y][1]);
    for (size_t b = 0; b < 2; ++b) f.secondOrder[b][y] = probability(c.n[b][y][0], c.n[b][y][1]);
  }
  double first[2], second[2];
  for (size_t y = 0; y < 2; ++y) {
    first[y] = stateLogLikelihood(c.n[0][y][0] + c.n[1][y][0], c.n[0][y][1] + c.n[1][y][1]);
    second[y] = stateLogLikelihood(c.n[0][y][0], c.n[0][y][1]) + stateLogLikelihood(c.n[1][y][0], c.n[1][y][1]);
  }
  f.candidates.push_back({OccurrenceOrder::kFirst, first[0] + first[1], 2});
  const std::optional<OddsRatio> afterDry = logOddsRatio(c, 0), afterWet = logOddsRatio(c, 1);
  if (afterDry) {
    f.afterDry = afterDry->value, f.afterDryError = afterDry->standardError;
    f.candidates.push_back({OccurrenceOrder::kHybrid, second[0] + first[1], 3});
  }
  if (afterWet) f.afterWet = afterWet->value, f.afterWetError = afterWet->standardError;
  if (afterDry && afterWet) f.candidates.push_back({OccurrenceOrder::kSecond, second[0] + second[1], 4});
  for (size_t k = 1; k < f.candidates.size(); ++k)
    if (f.candidates[k].aic() < f.candidates[f.chosen].aic()) f.chosen = k;
  f.occurrence.order = f.candidates[f.chosen].order;
  // The file's bound; a fit beyond it would rest on a handful of days.
  auto bounded = [](double x) {
    return static_cast<float>(std::fmax(-double(kLargestLogOddsRatio), std::fmin(double(kLargestLogOddsRatio), x)));
  };
  if (f.occurrence.order != OccurrenceOrder::kFirst) f.occurrence.afterDry = bounded(f.afterDry);
  if (f.occurrence.order == OccurrenceOrder::kSecond) f.occurrence.afterWet = bounded(f.afterWet);
  return f;
}

StationOccurrenceFit fitStationOccurrence(const ObservedSeries& series) {
  const std::array<TripleCounts, 4> counts = countTriples(series);
  StationOccurrenceFit fit;
  for (size_t s = 0; s < 4; ++s) {
    const double n = counts[s].total();
    if (n < kLeastTriplesOfSeason)
      throw StatsError(series.source + ": " + std::to_string(static_cast<long>(n)) +
                       " triples of consecutive days with precipitation in " + kSeasonNames[s] +
                       "; the wet/dry chain's order needs " + std::to_string(static_cast<long>(kLeastTriplesOfSeason)) +
                       " at least");
    fit.seasons[s] = fitSeasonOccurrence(counts[s]);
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
    std::snprintf(text, sizeof text, "%s  %s: log-likelihood %.2f, AIC %.2f, BIC %.2f%s\n", indent.c_str(),
                  orderName(c.order), c.logLikelihood, c.aic(), c.bic(n), k == f.chosen ? " (chosen)" : "");
    t += text;
  }
  const auto& q = f.secondOrder;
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
