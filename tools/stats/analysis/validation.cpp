#include "tools/stats/analysis/validation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "tools/stats/analysis/monthly_summary.h"

namespace kova::stats {

namespace {

// The daily values of one series by calendar month, as the series keeps
// them (floats: a long series' samples take 4 bytes a day, not 8), each
// month in day order until sortMonths().
using MonthlySamples = std::array<std::vector<float>, 12>;

struct DailySamples {
  MonthlySamples wetAmounts, tmax, tmin;
  std::optional<double> largestDaily;
};

DailySamples dailySamples(const ObservedSeries& series) {
  // Counted first, so that every vector is allocated once at its size.
  std::array<size_t, 12> wet{}, high{}, low{};
  for (const ObservedDay& day : series.days) {
    const size_t m = static_cast<size_t>(day.date.month - 1);
    wet[m] += day.precipitation && *day.precipitation >= kWetDayThreshold ? 1 : 0;
    high[m] += day.tmax ? 1 : 0;
    low[m] += day.tmin ? 1 : 0;
  }
  DailySamples s;
  for (size_t m = 0; m < 12; ++m) {
    s.wetAmounts[m].reserve(wet[m]);
    s.tmax[m].reserve(high[m]);
    s.tmin[m].reserve(low[m]);
  }
  for (const ObservedDay& day : series.days) {
    const size_t m = static_cast<size_t>(day.date.month - 1);
    if (day.precipitation) {
      const double amount = static_cast<double>(*day.precipitation);
      if (*day.precipitation >= kWetDayThreshold) s.wetAmounts[m].push_back(*day.precipitation);
      s.largestDaily = std::max(s.largestDaily.value_or(amount), amount);
    }
    if (day.tmax) s.tmax[m].push_back(*day.tmax);
    if (day.tmin) s.tmin[m].push_back(*day.tmin);
  }
  return s;
}

// Some months' samples taken together, in month order: one month, or the
// year without a copy of its days.
using Pool = std::vector<const std::vector<float>*>;
Pool monthOf(const MonthlySamples& samples, size_t m) { return {&samples[m]}; }
Pool yearOf(const MonthlySamples& samples) {
  Pool pool;
  for (const auto& month : samples) pool.push_back(&month);
  return pool;
}
size_t sizeOf(const Pool& pool) {
  size_t n = 0;
  for (const auto* part : pool) n += part->size();
  return n;
}

// sampleMoments of the pool's values in order, in double.
SampleMoments momentsOf(const Pool& pool) {
  SampleMoments m;
  m.n = static_cast<long>(sizeOf(pool));
  if (m.n == 0) return m;
  double sum = 0.0;
  for (const auto* part : pool)
    for (float v : *part) sum += static_cast<double>(v);
  m.mean = sum / static_cast<double>(m.n);
  if (m.n >= 2) {
    double squares = 0.0;
    for (const auto* part : pool)
      for (float v : *part) squares += (static_cast<double>(v) - m.mean) * (static_cast<double>(v) - m.mean);
    m.variance = squares / static_cast<double>(m.n - 1);
  }
  return m;
}

// The values of sorted parts in ascending order, as one sorted sample.
class SortedPool {
 public:
  explicit SortedPool(const Pool& pool) : pool_(pool), at_(pool.size(), 0) {}
  bool done() const {
    for (size_t k = 0; k < pool_.size(); ++k)
      if (at_[k] < pool_[k]->size()) return false;
    return true;
  }
  float smallest() const {
    float x = std::numeric_limits<float>::infinity();
    for (size_t k = 0; k < pool_.size(); ++k)
      if (at_[k] < pool_[k]->size()) x = std::min(x, (*pool_[k])[at_[k]]);
    return x;
  }
  // Steps over every value equal to x; the values stepped over so far.
  size_t stepOver(float x) {
    for (size_t k = 0; k < pool_.size(); ++k)
      while (at_[k] < pool_[k]->size() && (*pool_[k])[at_[k]] == x) {
        ++at_[k];
        ++taken_;
      }
    return taken_;
  }

 private:
  const Pool& pool_;
  std::vector<size_t> at_;
  size_t taken_ = 0;
};

// kolmogorovSmirnovTest of two pools whose parts are sorted, without
// copying them: D is found stepping over tied values together, as there.
KsComparison compareDistributions(const Pool& a, const Pool& b) {
  KsComparison c{static_cast<long>(sizeOf(a)), static_cast<long>(sizeOf(b)), std::nullopt};
  if (c.observedCount == 0 || c.generatedCount == 0) return c;
  const double na = static_cast<double>(c.observedCount), nb = static_cast<double>(c.generatedCount);
  SortedPool pa(a), pb(b);
  size_t i = 0, j = 0;
  double d = 0.0;
  while (!pa.done() && !pb.done()) {
    const float x = std::min(pa.smallest(), pb.smallest());
    i = pa.stepOver(x);
    j = pb.stepOver(x);
    d = std::max(d, std::fabs(static_cast<double>(i) / na - static_cast<double>(j) / nb));
  }
  TestResult r;
  r.statistic = d;
  r.pValue = kolmogorovSurvival(std::sqrt(na * nb / (na + nb)) * d);
  c.test = r;
  return c;
}

void sortMonths(MonthlySamples& samples) {
  for (auto& month : samples) std::sort(month.begin(), month.end());
}

MomentComparison compareMoments(const SampleMoments& a, const SampleMoments& b) {
  MomentComparison c;
  c.observed = a;
  c.generated = b;
  c.t = welchTTest(c.observed, c.generated);
  c.f = varianceFTest(c.observed, c.generated);
  return c;
}

MomentComparison compareMoments(const std::vector<double>& a, const std::vector<double>& b) {
  return compareMoments(sampleMoments(a), sampleMoments(b));
}

MomentTable momentTable(std::string label, std::string description, int decimals,
                        const std::array<std::vector<double>, 12>& a, const std::vector<double>& yearA,
                        const std::array<std::vector<double>, 12>& b, const std::vector<double>& yearB) {
  MomentTable table{std::move(label), std::move(description), decimals, {}};
  for (size_t m = 0; m < 12; ++m) table.rows[m] = compareMoments(a[m], b[m]);
  table.rows[12] = compareMoments(yearA, yearB);
  return table;
}

// The moments of daily values, month by month and for the year, taken
// while the samples are in day order (the sums in the order of the days).
MomentTable momentTable(std::string label, std::string description, int decimals, const MonthlySamples& a,
                        const MonthlySamples& b) {
  MomentTable table{std::move(label), std::move(description), decimals, {}};
  for (size_t m = 0; m < 12; ++m) table.rows[m] = compareMoments(momentsOf(monthOf(a, m)), momentsOf(monthOf(b, m)));
  table.rows[12] = compareMoments(momentsOf(yearOf(a)), momentsOf(yearOf(b)));
  return table;
}

// Every wet day's amount, sorted, for the figure.
std::vector<double> sortedAmounts(const MonthlySamples& samples) {
  std::vector<double> all;
  all.reserve(sizeOf(yearOf(samples)));
  for (const auto& month : samples)
    for (float v : month) all.push_back(static_cast<double>(v));
  std::sort(all.begin(), all.end());
  return all;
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

  {
    // The spells of both series live only while their distributions are found.
    const SpellSet spellsA = findSpells(observed), spellsB = findSpells(generated);
    v.observedSpellsLeftOut = spellsA.unseenStarts;
    v.generatedSpellsLeftOut = spellsB.unseenStarts;
    v.observedSpellsCensored = spellsA.censored;
    v.generatedSpellsCensored = spellsB.censored;
    for (int wet = 0; wet <= 1; ++wet)
      for (int period = 0; period < kPeriods; ++period) {
        SpellComparison& c = v.spells[static_cast<size_t>(wet)][static_cast<size_t>(period)];
        c.observedLengths = spellDistribution(spellsA, wet == 1, period);
        c.generatedLengths = spellDistribution(spellsB, wet == 1, period);
        c.observed = summarizeSpells(c.observedLengths);
        c.generated = summarizeSpells(c.generatedLengths);
        c.ks = kolmogorovSmirnovTest(c.observedLengths, c.generatedLengths);
      }
  }
  v.observedChain = meanSpellLengths(observed);
  v.generatedChain = meanSpellLengths(generated);

  // Each quantity's samples: moments while they are in day order, then
  // sorted for the distribution tests, then let go.
  DailySamples dailyA = dailySamples(observed), dailyB = dailySamples(generated);
  v.moments.push_back(momentTable("TMX", "daily maximum temperature, C", 2, dailyA.tmax, dailyB.tmax));
  v.moments.push_back(momentTable("TMN", "daily minimum temperature, C", 2, dailyA.tmin, dailyB.tmin));
  for (auto member : {&DailySamples::wetAmounts, &DailySamples::tmax, &DailySamples::tmin}) {
    MonthlySamples& a = dailyA.*member;
    MonthlySamples& b = dailyB.*member;
    sortMonths(a);
    sortMonths(b);
    auto test = [&](size_t row) -> KsComparison& {
      DistributionTests& d = v.distributions[row];
      return member == &DailySamples::wetAmounts ? d.wetAmounts : member == &DailySamples::tmax ? d.tmax : d.tmin;
    };
    for (size_t m = 0; m < 12; ++m) test(m) = compareDistributions(monthOf(a, m), monthOf(b, m));
    test(12) = compareDistributions(yearOf(a), yearOf(b));
    if (member == &DailySamples::wetAmounts) {
      v.observedWetAmounts = sortedAmounts(a);
      v.generatedWetAmounts = sortedAmounts(b);
    }
    MonthlySamples().swap(a);
    MonthlySamples().swap(b);
  }

  const PeriodTotals totalsA = periodTotals(observed), totalsB = periodTotals(generated);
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
