#pragma once

#include <array>
#include <map>
#include <optional>
#include <vector>

#include "tools/stats/analysis/hypothesis_tests.h"
#include "tools/stats/series/observed_series.h"
#include "tools/stats/series/series_calendar.h"

namespace kova::stats {

// Meteorological seasons, December to February first. Spell and test tables
// have a column per season and one for the whole year (kWholeYear).
inline constexpr int kSeasons = 4;
inline constexpr int kWholeYear = kSeasons;
inline constexpr int kPeriods = kSeasons + 1;
int seasonOfMonth(int month);     // 0 DJF, 1 MAM, 2 JJA, 3 SON
const char* periodName(int period);  // "DJF", "MAM", "JJA", "SON", "YR"

// A run of consecutive days that are all wet or all dry (a wet day has at
// least kWetDayThreshold). A spell runs on across month and year ends.
// A censored spell was cut by a missing day (or the end of the series)
// before it was seen to end: it lasted at least `length` days.
struct Spell {
  Date start;
  int length = 0;
  bool wet = false;
  bool censored = false;
};

// The spells of a series whose first day was seen: the day before it is
// known and of the other kind. A day without a precipitation value, or a
// date absent from the series, cuts the spell in progress, which is kept
// as censored. The spell after such a gap (and the first spell of the
// series) is left out: its first day is unknown, and a spell that a gap
// falls into is likelier a long one, so these are no sample of spells.
// In a series without leap days (calendarOf), 1 March follows 28 February.
struct SpellSet {
  std::vector<Spell> spells;
  int censored = 0;      // spells in `spells` cut before they ended
  int unseenStarts = 0;  // spells left out: first day after a gap or the start
};

SpellSet findSpells(const ObservedSeries& series);

// Lengths of the complete (not censored) wet or dry spells that start in
// `period` (a season or kWholeYear): a spell belongs to the season of its
// first day.
std::vector<int> spellLengths(const SpellSet& set, bool wet, int period);

// The Kaplan-Meier product-limit estimate of the length distribution of
// the wet (or dry) spells starting in `period`, censored spells taken in
// (Kaplan and Meier 1958). Lengths are whole days: a spell seen for c days
// and then cut is known to have lasted at least c, so it is at risk of
// ending at lengths 1 .. c - 1 only. When every spell still at risk is
// censored, the remaining probability is put at the next length, the least
// those spells lasted.
struct SpellDistribution {
  long spells = 0;    // complete and censored
  long censored = 0;
  long complete() const { return spells - censored; }
  std::vector<double> probability;  // [L]: P(length = L), L = 0 .. longest; [0] is 0
  int longest() const { return probability.empty() ? 0 : static_cast<int>(probability.size()) - 1; }
  double atLeast(int length) const;  // P(length >= L)
};
SpellDistribution spellDistribution(const SpellSet& set, bool wet, int period);

// Mean, sample standard deviation (n - 1) and longest of a set of lengths;
// of a distribution, its mean and deviation (with the sample's n / (n - 1),
// n the spells counted) and the longest spell seen, complete or not.
struct SpellStatistics {
  long count = 0;
  long censored = 0;
  double mean = 0.0;
  std::optional<double> standardDeviation;  // needs two spells
  int longest = 0;
};
SpellStatistics describeSpells(const std::vector<int>& lengths);
SpellStatistics summarizeSpells(const SpellDistribution& distribution);

// How many spells have each length.
std::map<int, long> spellFrequency(const std::vector<int>& lengths);

// A two-sample Kolmogorov-Smirnov test of two spell-length distributions:
// D is the largest gap between their distribution functions, and the
// p-value takes the complete spells as the sample sizes (censored spells
// carry less than a spell's information, so this errs on the side of
// larger p). Without censoring it is kolmogorovSmirnovTest of the lengths.
// Empty when either has no complete spell.
std::optional<TestResult> kolmogorovSmirnovTest(const SpellDistribution& a, const SpellDistribution& b);

// Mean lengths of wet and dry spells over a whole series from the
// day-to-day transitions of a first-order chain: a wet spell lasts
// 1 / P(dry | wet) days on average, a dry one 1 / P(wet | dry). Only pairs
// of consecutive days that both have a value are counted, so a gap takes
// out the pair it breaks and no spell. For a series without gaps this is
// the wet (dry) days that have a next day, over the spells seen to end.
struct SpellLengths {
  double dry = 0, wet = 0;
  long drySpells = 0, wetSpells = 0;  // transitions out of a dry (wet) day: spells seen to end
  long fromDry = 0, fromWet = 0;      // pairs of known days starting dry (wet)
};
SpellLengths meanSpellLengths(const ObservedSeries& series);

}  // namespace kova::stats
