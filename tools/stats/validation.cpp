#include "tools/stats/validation.h"

#include <algorithm>
#include <cmath>

#include "tools/stats/monthly_summary.h"

namespace kova::stats {

namespace {

// The daily values of one series, by calendar month.
struct DailySamples {
  std::array<std::vector<double>, 12> wetAmounts, tmax, tmin;
  std::optional<double> largestDaily;
};

DailySamples dailySamples(const ObservedSeries& series) {
  DailySamples s;
  for (const ObservedDay& day : series.days) {
    const size_t m = static_cast<size_t>(day.date.month - 1);
    if (day.precipitation) {
      const double amount = static_cast<double>(*day.precipitation);
      if (*day.precipitation >= kWetDayThreshold) s.wetAmounts[m].push_back(amount);
      s.largestDaily = std::max(s.largestDaily.value_or(amount), amount);
    }
    if (day.tmax) s.tmax[m].push_back(static_cast<double>(*day.tmax));
    if (day.tmin) s.tmin[m].push_back(static_cast<double>(*day.tmin));
  }
  return s;
}

std::vector<double> pooled(const std::array<std::vector<double>, 12>& byMonth) {
  std::vector<double> all;
  for (const auto& month : byMonth) all.insert(all.end(), month.begin(), month.end());
  return all;
}

KsComparison compareDistributions(const std::vector<double>& a, const std::vector<double>& b) {
  return {static_cast<long>(a.size()), static_cast<long>(b.size()), kolmogorovSmirnovTest(a, b)};
}

MomentComparison compareMoments(const std::vector<double>& a, const std::vector<double>& b) {
  MomentComparison c;
  c.observed = sampleMoments(a);
  c.generated = sampleMoments(b);
  c.t = welchTTest(c.observed, c.generated);
  c.f = varianceFTest(c.observed, c.generated);
  return c;
}

MomentTable momentTable(std::string label, std::string description, int decimals,
                        const std::array<std::vector<double>, 12>& a, const std::vector<double>& yearA,
                        const std::array<std::vector<double>, 12>& b, const std::vector<double>& yearB) {
  MomentTable table{std::move(label), std::move(description), decimals, {}};
  for (size_t m = 0; m < 12; ++m) table.rows[m] = compareMoments(a[m], b[m]);
  table.rows[12] = compareMoments(yearA, yearB);
  return table;
}

}  // namespace

double quantile(const std::vector<double>& sorted, double q) {
  const double position = q * static_cast<double>(sorted.size() - 1);
  const size_t below = static_cast<size_t>(std::floor(position));
  if (below + 1 >= sorted.size()) return sorted.back();
  const double fraction = position - static_cast<double>(below);
  return sorted[below] + fraction * (sorted[below + 1] - sorted[below]);
}

ValidationResults validateSeries(const ObservedSeries& observed, const ObservedSeries& generated) {
  ValidationResults v;
  v.observedCalendar = calendarOf(observed);
  v.generatedCalendar = calendarOf(generated);

  const SpellSet spellsA = findSpells(observed), spellsB = findSpells(generated);
  v.observedSpellsLeftOut = spellsA.unseenStarts;
  v.generatedSpellsLeftOut = spellsB.unseenStarts;
  v.observedSpellsCensored = spellsA.censored;
  v.generatedSpellsCensored = spellsB.censored;
  v.observedChain = meanSpellLengths(observed);
  v.generatedChain = meanSpellLengths(generated);
  for (int wet = 0; wet <= 1; ++wet)
    for (int period = 0; period < kPeriods; ++period) {
      SpellComparison& c = v.spells[static_cast<size_t>(wet)][static_cast<size_t>(period)];
      c.observedLengths = spellDistribution(spellsA, wet == 1, period);
      c.generatedLengths = spellDistribution(spellsB, wet == 1, period);
      c.observed = summarizeSpells(c.observedLengths);
      c.generated = summarizeSpells(c.generatedLengths);
      c.ks = kolmogorovSmirnovTest(c.observedLengths, c.generatedLengths);
    }

  const DailySamples dailyA = dailySamples(observed), dailyB = dailySamples(generated);
  for (size_t m = 0; m < 12; ++m) {
    v.distributions[m].wetAmounts = compareDistributions(dailyA.wetAmounts[m], dailyB.wetAmounts[m]);
    v.distributions[m].tmax = compareDistributions(dailyA.tmax[m], dailyB.tmax[m]);
    v.distributions[m].tmin = compareDistributions(dailyA.tmin[m], dailyB.tmin[m]);
  }
  v.observedWetAmounts = pooled(dailyA.wetAmounts);
  v.generatedWetAmounts = pooled(dailyB.wetAmounts);
  std::sort(v.observedWetAmounts.begin(), v.observedWetAmounts.end());
  std::sort(v.generatedWetAmounts.begin(), v.generatedWetAmounts.end());
  DistributionTests& year = v.distributions[12];
  year.wetAmounts = compareDistributions(v.observedWetAmounts, v.generatedWetAmounts);
  year.tmax = compareDistributions(pooled(dailyA.tmax), pooled(dailyB.tmax));
  year.tmin = compareDistributions(pooled(dailyA.tmin), pooled(dailyB.tmin));

  const PeriodTotals totalsA = periodTotals(observed), totalsB = periodTotals(generated);
  v.moments.push_back(momentTable("TMX", "daily maximum temperature, C", 2, dailyA.tmax, pooled(dailyA.tmax),
                                  dailyB.tmax, pooled(dailyB.tmax)));
  v.moments.push_back(momentTable("TMN", "daily minimum temperature, C", 2, dailyA.tmin, pooled(dailyA.tmin),
                                  dailyB.tmin, pooled(dailyB.tmin)));
  v.moments.push_back(momentTable("PRCP", "precipitation total of a complete month or year, mm", 1,
                                  totalsA.monthlyPrecipitation, totalsA.annualPrecipitation,
                                  totalsB.monthlyPrecipitation, totalsB.annualPrecipitation));
  v.moments.push_back(momentTable("DAYP", "wet days in a complete month or year", 2, totalsA.monthlyWetDays,
                                  totalsA.annualWetDays, totalsB.monthlyWetDays, totalsB.annualWetDays));

  v.observedCompleteYears = static_cast<int>(totalsA.completeYears.size());
  v.generatedCompleteYears = static_cast<int>(totalsB.completeYears.size());
  v.observedMaxima = {totalsA.annualMaxima, fitGumbelByMoments(totalsA.annualMaxima), dailyA.largestDaily};
  v.generatedMaxima = {totalsB.annualMaxima, fitGumbelByMoments(totalsB.annualMaxima), dailyB.largestDaily};
  return v;
}

}  // namespace kova::stats
