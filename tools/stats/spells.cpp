#include "tools/stats/spells.h"

#include <algorithm>
#include <cmath>

#include "tools/stats/monthly_summary.h"

namespace kova::stats {

int seasonOfMonth(int month) { return (month % 12) / 3; }

const char* periodName(int period) {
  static const char* const kNames[] = {"DJF", "MAM", "JJA", "SON", "YR"};
  return kNames[period];
}

SpellSet findSpells(const ObservedSeries& series) {
  const SeriesCalendar calendar = calendarOf(series);
  SpellSet set;
  std::optional<Spell> open;       // the spell in progress
  bool openStartKnown = false;     // the day before it is known and of the other kind
  std::optional<Date> lastKnown;   // the last day with a value, when it is yesterday's candidate
  auto drop = [&]() {
    if (open) ++set.leftOut;
    open.reset();
  };
  for (const ObservedDay& day : series.days) {
    if (!day.precipitation) {
      drop();
      lastKnown.reset();
      continue;
    }
    const bool wet = *day.precipitation >= kWetDayThreshold;
    const bool follows = lastKnown && isNextDay(*lastKnown, day.date, calendar);
    if (!follows) {
      drop();
      open = Spell{day.date, 1, wet};
      openStartKnown = false;
    } else if (open->wet == wet) {
      ++open->length;
    } else {
      if (openStartKnown) set.spells.push_back(*open);
      else ++set.leftOut;
      open = Spell{day.date, 1, wet};
      openStartKnown = true;
    }
    lastKnown = day.date;
  }
  drop();
  return set;
}

std::vector<int> spellLengths(const SpellSet& set, bool wet, int period) {
  std::vector<int> lengths;
  for (const Spell& s : set.spells)
    if (s.wet == wet && (period == kWholeYear || seasonOfMonth(s.start.month) == period))
      lengths.push_back(s.length);
  return lengths;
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

std::map<int, long> spellFrequency(const std::vector<int>& lengths) {
  std::map<int, long> counts;
  for (int n : lengths) ++counts[n];
  return counts;
}

}  // namespace kova::stats
