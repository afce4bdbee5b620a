#pragma once

#include <array>
#include <map>
#include <optional>
#include <vector>

#include "tools/stats/observed_series.h"
#include "tools/stats/series_calendar.h"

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
struct Spell {
  Date start;
  int length = 0;
  bool wet = false;
};

// The complete spells of a series. A spell is complete when the day before
// it and the day after it are known and of the other kind. A day without a
// precipitation value, or a date absent from the series, ends the spell in
// progress, and that spell is left out: its true length is unknown. The
// spells at the two ends of the series are left out for the same reason.
// In a series without leap days (calendarOf), 1 March follows 28 February.
struct SpellSet {
  std::vector<Spell> spells;
  int leftOut = 0;  // spells cut by a gap or by the start or end of the series
};

SpellSet findSpells(const ObservedSeries& series);

// Lengths of the wet (or dry) spells that start in `period` (a season or
// kWholeYear): a spell belongs to the season of its first day.
std::vector<int> spellLengths(const SpellSet& set, bool wet, int period);

// Mean, sample standard deviation (n - 1) and longest of a set of lengths.
struct SpellStatistics {
  long count = 0;
  double mean = 0.0;
  std::optional<double> standardDeviation;  // needs two spells
  int longest = 0;
};
SpellStatistics describeSpells(const std::vector<int>& lengths);

// How many spells have each length.
std::map<int, long> spellFrequency(const std::vector<int>& lengths);

}  // namespace kova::stats
