/*
 * Turns a series' daily precipitation into wet and dry spells and describes or compares their
 * lengths. findSpells splits the series into a SpellSet; spellLengths and spellDistribution then
 * pick one kind and one starting period from it, the first without the censored spells, the second
 * with them. The summaries and the Kolmogorov-Smirnov test work on those results. meanSpellLengths
 * goes back to the series itself and counts day-to-day transitions, so its means need no SpellSet.
 */
#include "tools/stats/analysis/spells.h"

#include <algorithm>
#include <cmath>

#include "tools/stats/analysis/monthly_summary.h"

namespace kova::stats {

// The remainder brings December to 0 beside January and February: 12, 1 and 2 give 0, 3 gives 1
// and 11 gives 3.
int seasonOfMonth(int month) { return (month % 12) / 3; }

const char* periodName(int period) {
  static const char* const kNames[] = {"DJF", "MAM", "JJA", "SON", "YR"};
  return kNames[period];
}

// One pass with a single open spell. Two dry days at the start, two wet days, then a missing day
// give one unseen start (the dry run) and one censored wet spell of length 2.
SpellSet findSpells(const ObservedSeries& series) {
  const SeriesCalendar calendar = calendarOf(series);
  SpellSet set;
  std::optional<Spell> open;       // the spell in progress
  bool openStartKnown = false;     // the day before it is known and of the other kind
  std::optional<Date> lastKnown;   // the last day with a value, when it is yesterday's candidate
  // The spell in progress is cut before it was seen to end.
  auto cut = [&]() {
    if (open) {
      if (openStartKnown) {
        open->censored = true;
        set.spells.push_back(*open);
        ++set.censored;
      } else {
        ++set.unseenStarts;
      }
    }
    open.reset();
  };
  for (const ObservedDay& day : series.days) {
    if (!day.precipitation) {
      cut();
      lastKnown.reset();
      continue;
    }
    const bool wet = *day.precipitation >= kWetDayThreshold;
    const bool follows = lastKnown && isNextDay(*lastKnown, day.date, calendar);
    // A date absent from the series shows up here, not in the missing-value branch above, so the
    // open spell is cut here too. Past this test `open` is set, because it and lastKnown are set
    // and cleared together.
    if (!follows) {
      cut();
      open = Spell{day.date, 1, wet, false};
      openStartKnown = false;
    } else if (open->wet == wet) {
      ++open->length;
    } else {
      if (openStartKnown) set.spells.push_back(*open);
      else ++set.unseenStarts;
      open = Spell{day.date, 1, wet, false};
      openStartKnown = true;
    }
    lastKnown = day.date;
  }
  // The end of the series cuts the last spell just as a gap does.
  cut();
  return set;
}

namespace {

bool inPeriod(const Spell& s, bool wet, int period) {
  return s.wet == wet && (period == kWholeYear || seasonOfMonth(s.start.month) == period);
}

}  // namespace

std::vector<int> spellLengths(const SpellSet& set, bool wet, int period) {
  std::vector<int> lengths;
  for (const Spell& s : set.spells)
    if (!s.censored && inPeriod(s, wet, period)) lengths.push_back(s.length);
  return lengths;
}

double SpellDistribution::atLeast(int length) const {
  double p = 0.0;
  for (int n = std::max(length, 0); n <= longest(); ++n) p += probability[static_cast<size_t>(n)];
  return p;
}

// Complete lengths 2 and 3 with one spell cut after 2 days: at L = 2 the cut spell leaves first,
// so 1 of 2 ends and P(2) = 0.5; at L = 3 the one left ends and P(3) = 0.5.
SpellDistribution spellDistribution(const SpellSet& set, bool wet, int period) {
  SpellDistribution d;
  // ended[L]: complete spells of length L; cut[c]: censored spells seen c days.
  std::vector<long> ended, cut;
  for (const Spell& s : set.spells) {
    if (!inPeriod(s, wet, period)) continue;
    ++d.spells;
    std::vector<long>& counts = s.censored ? cut : ended;
    if (counts.size() <= static_cast<size_t>(s.length)) counts.resize(static_cast<size_t>(s.length) + 1, 0);
    ++counts[static_cast<size_t>(s.length)];
    if (s.censored) ++d.censored;
  }
  if (d.spells == 0) return d;
  // Each vector's size is its longest length plus one, and one of them may still be empty; the
  // resizing below lets both be indexed by the same L.
  const int longest = static_cast<int>(std::max(ended.size(), cut.size())) - 1;
  ended.resize(static_cast<size_t>(longest) + 2, 0);
  cut.resize(static_cast<size_t>(longest) + 2, 0);
  d.probability.assign(static_cast<size_t>(longest) + 1, 0.0);
  // At risk of ending at L: complete spells of length L or more, and
  // censored ones seen for more than L days.
  long atRisk = d.spells;
  double surviving = 1.0;  // P(length >= L)
  for (int L = 1; L <= longest && surviving > 0.0; ++L) {
    // This has to come before the hazard: a spell cut after L days would otherwise count as one
    // that was seen to survive length L.
    atRisk -= cut[static_cast<size_t>(L)];  // seen L days: unknown whether they end at L
    const long ending = ended[static_cast<size_t>(L)];
    if (atRisk <= 0) {
      // Reached when the longest spells are all censored. With one complete spell of 2 days and
      // one cut after 4, P(2) = 0.5 and the other 0.5 lands on length 4, so the probabilities
      // still sum to 1.
      d.probability[static_cast<size_t>(L)] = surviving;
      surviving = 0.0;
      break;
    }
    const double hazard = static_cast<double>(ending) / static_cast<double>(atRisk);
    d.probability[static_cast<size_t>(L)] = surviving * hazard;
    surviving *= 1.0 - hazard;
    atRisk -= ending;
  }
  // Drop lengths past the last one that carries probability (censored
  // spells longer than every complete one that was at risk are placed above).
  while (d.probability.size() > 1 && d.probability.back() == 0.0) d.probability.pop_back();
  return d;
}

SpellStatistics describeSpells(const std::vector<int>& lengths) {
  SpellStatistics st;
  st.count = static_cast<long>(lengths.size());
  if (lengths.empty()) return st;
  double sum = 0.0;
  for (int n : lengths) sum += n;
  st.mean = sum / static_cast<double>(st.count);
  if (st.count >= 2) {
    double squares = 0.0;
    for (int n : lengths) squares += (n - st.mean) * (n - st.mean);
    st.standardDeviation = std::sqrt(squares / static_cast<double>(st.count - 1));
  }
  st.longest = *std::max_element(lengths.begin(), lengths.end());
  return st;
}

SpellStatistics summarizeSpells(const SpellDistribution& d) {
  SpellStatistics st;
  st.count = d.spells;
  st.censored = d.censored;
  if (d.spells == 0) return st;
  double mean = 0.0;
  for (int L = 1; L <= d.longest(); ++L) mean += d.probability[static_cast<size_t>(L)] * L;
  st.mean = mean;
  if (d.spells >= 2) {
    double variance = 0.0;
    for (int L = 1; L <= d.longest(); ++L)
      variance += d.probability[static_cast<size_t>(L)] * (L - mean) * (L - mean);
    const double n = static_cast<double>(d.spells);
    // The variance under the distribution divides by n; this factor turns it into the n - 1 form
    // that describeSpells uses.
    st.standardDeviation = std::sqrt(variance * n / (n - 1.0));
  }
  st.longest = d.longest();
  return st;
}

std::map<int, long> spellFrequency(const std::vector<int>& lengths) {
  std::map<int, long> counts;
  for (int n : lengths) ++counts[n];
  return counts;
}

std::optional<TestResult> kolmogorovSmirnovTest(const SpellDistribution& a, const SpellDistribution& b) {
  if (a.complete() == 0 || b.complete() == 0) return std::nullopt;
  TestResult r;
  double fa = 0.0, fb = 0.0;
  // Past its own longest length a distribution adds nothing more and its running sum stays where
  // it is, while the other one catches up.
  for (int L = 1; L <= std::max(a.longest(), b.longest()); ++L) {
    if (L <= a.longest()) fa += a.probability[static_cast<size_t>(L)];
    if (L <= b.longest()) fb += b.probability[static_cast<size_t>(L)];
    r.statistic = std::max(r.statistic, std::fabs(fa - fb));
  }
  const double na = static_cast<double>(a.complete()), nb = static_cast<double>(b.complete());
  r.pValue = kolmogorovSurvival(std::sqrt(na * nb / (na + nb)) * r.statistic);
  return r;
}

// Dry, wet, wet, dry, wet has four pairs: two from a dry day, both ending a dry spell, and two
// from a wet day, one ending a wet spell. The means are dry 2 / 2 = 1 and wet 2 / 1 = 2. A mean
// stays 0 when no spell of its kind was seen to end.
SpellLengths meanSpellLengths(const ObservedSeries& series) {
  const SeriesCalendar calendar = calendarOf(series);
  SpellLengths out;
  const ObservedDay* previous = nullptr;
  for (const ObservedDay& day : series.days) {
    if (day.precipitation && previous != nullptr && previous->precipitation &&
        isNextDay(previous->date, day.date, calendar)) {
      const bool wasWet = *previous->precipitation >= kWetDayThreshold;
      const bool wet = *day.precipitation >= kWetDayThreshold;
      ++(wasWet ? out.fromWet : out.fromDry);
      if (wasWet != wet) ++(wasWet ? out.wetSpells : out.drySpells);
    }
    // Moves on even to a day without a value, which then breaks the next pair as well.
    previous = &day;
  }
  // 1 / P(dry | wet) = pairs from a wet day over those that end a wet spell.
  if (out.wetSpells > 0) out.wet = static_cast<double>(out.fromWet) / static_cast<double>(out.wetSpells);
  if (out.drySpells > 0) out.dry = static_cast<double>(out.fromDry) / static_cast<double>(out.drySpells);
  return out;
}

}  // namespace kova::stats
