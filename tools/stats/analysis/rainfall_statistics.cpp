/*
 * Compares the rainfall of an observed and a generated series and formats the result. dataOf packs
 * each series into arrays indexed by year, and a View reads a range of years from them, so the
 * same functions measure the whole record, the whole generated series and each generated block of
 * the observed length. compareRainfall runs a list of quantities over these views, then fits
 * extreme-value distributions to annual maxima and to peaks over a threshold. The spread among the
 * blocks shows what a record of that length can vary by. The text report and the CSV rows are both
 * written from the finished RainfallComparison.
 */
#include "tools/stats/analysis/rainfall_statistics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <deque>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <map>

#include "tools/stats/analysis/monthly_summary.h"
#include "tools/stats/analysis/spells.h"

namespace kova::stats {
namespace {

// The positions in this list are the index k of SeriesData::maxima and of the loops below, which
// count to 3; a change of length must reach them too.
constexpr int kTotalDays[] = {1, 3, 5};
constexpr double kReturnPeriods[] = {2.0, 5.0, 10.0, 20.0, 50.0, 100.0};
// Compared with == against the list above, so it must be one of its values exactly, or no level is
// judged.
constexpr double kTargetPeriod = 20.0;
// The report's headings and the CSV names say 90% in plain text and do not follow this value.
constexpr double kIntervalConfidence = 0.90;
// The blocks' band, inside which a statistic the record is too short to
// estimate counts as met.
constexpr double kCentralLow = 0.05, kCentralHigh = 0.95;

// What the quantities are measured on, compactly (a series of millions of
// days must fit in a few bytes a day beyond its days): each season's
// wet-day amounts and complete spells in year order as floats and shorts,
// with where each year's begin, and each year's maxima. A view is a range
// of years; its values are gathered one quantity at a time.
struct SeriesData {
  // Ascending, with just the years that have days in the series. Elsewhere a year is its position
  // here, so neighbouring positions need not be consecutive years.
  std::vector<int> years;
  std::array<std::vector<float>, kSeasons> amounts;
  // With 30 amounts in the first year and 25 in the second the starts are 0, 30, 55, and the
  // second year is the range from 30 up to 55. Any range of years is then one unbroken stretch.
  std::array<std::vector<size_t>, kSeasons> amountStart;  // per year, and one past the end
  std::array<std::array<std::vector<std::uint16_t>, kSeasons>, 2> spells;  // [wet][season]
  std::array<std::array<std::vector<size_t>, kSeasons>, 2> spellStart;
  std::array<std::vector<float>, 3> maxima;  // per year; NaN where the year is not complete
  std::vector<float> daily;     // each day's amount, NaN where missing
  std::vector<bool> gapBefore;  // a gap in the dates before the day
  std::vector<size_t> dayStart;  // per year, and one past the end
};

// Amounts and spells are each stored in two passes, one to count per year and one to fill, so the
// arrays are sized once. The year is the calendar year of the date, so a season that crosses New
// Year is divided between two slots.
SeriesData dataOf(const ObservedSeries& series) {
  SeriesData data;
  std::map<int, size_t> index;
  for (const ObservedDay& d : series.days)
    if (index.emplace(d.date.year, 0).second) {}
  // The map runs in ascending order, so the positions follow the years.
  for (auto& [year, i] : index) i = data.years.size(), data.years.push_back(year);
  const size_t n = data.years.size();
  // Days are in date order: count per year, then fill.
  for (int season = 0; season < kSeasons; ++season) data.amountStart[size_t(season)].assign(n + 1, 0);
  // Counted one slot late, so that the running sum below turns counts into starts: 0, 30, 25
  // becomes 0, 30, 55.
  for (const ObservedDay& d : series.days)
    if (d.precipitation && *d.precipitation >= kWetDayThreshold)
      data.amountStart[size_t(seasonOfMonth(d.date.month))][index[d.date.year] + 1]++;
  for (auto& start : data.amountStart)
    for (size_t i = 0; i < n; ++i) start[i + 1] += start[i];
  for (int season = 0; season < kSeasons; ++season)
    data.amounts[size_t(season)].resize(data.amountStart[size_t(season)][n]);
  // A copy serves as the write position of each year and moves on as values are stored; the starts
  // themselves must stay as they are.
  std::array<std::vector<size_t>, kSeasons> at = data.amountStart;
  for (const ObservedDay& d : series.days)
    if (d.precipitation && *d.precipitation >= kWetDayThreshold) {
      const size_t season = size_t(seasonOfMonth(d.date.month));
      data.amounts[season][at[season][index[d.date.year]]++] = *d.precipitation;
    }
  {
    // Complete spells belong to the season and year in which they start, even if they end in the
    // next. The counting and the filling loop must leave out the same censored spells, or the
    // write positions would run into the next year's values.
    const SpellSet set = findSpells(series);
    for (auto& w : data.spellStart)
      for (auto& s : w) s.assign(n + 1, 0);
    for (const Spell& spell : set.spells)
      if (!spell.censored) data.spellStart[spell.wet][size_t(seasonOfMonth(spell.start.month))][index[spell.start.year] + 1]++;
    for (auto& w : data.spellStart)
      for (auto& s : w)
        for (size_t i = 0; i < n; ++i) s[i + 1] += s[i];
    for (size_t w = 0; w < 2; ++w)
      for (size_t season = 0; season < kSeasons; ++season) data.spells[w][season].resize(data.spellStart[w][season][n]);
    auto next = data.spellStart;
    for (const Spell& spell : set.spells) {
      if (spell.censored) continue;
      const size_t w = spell.wet, season = size_t(seasonOfMonth(spell.start.month));
      // A spell longer than 65535 days is stored as 65535, where a plain cast would wrap round to
      // a small number.
      data.spells[w][season][next[w][season][index[spell.start.year]]++] =
          static_cast<std::uint16_t>(std::min(spell.length, 65535));
    }
  }
  data.dayStart.assign(n + 1, 0);
  for (const ObservedDay& d : series.days) data.dayStart[index[d.date.year] + 1]++;
  for (size_t i = 0; i < n; ++i) data.dayStart[i + 1] += data.dayStart[i];
  data.daily.reserve(series.days.size());
  for (size_t i = 0; i < series.days.size(); ++i) {
    const ObservedDay& d = series.days[i];
    data.daily.push_back(d.precipitation ? *d.precipitation : std::numeric_limits<float>::quiet_NaN());
    // The first day has none before it and counts as no gap.
    data.gapBefore.push_back(i > 0 && !(nextDate(series.days[i - 1].date) == d.date));
  }
  std::map<int, int> known;
  for (const ObservedDay& d : series.days)
    if (d.precipitation) known[d.date.year]++;
  for (size_t k = 0; k < 3; ++k) {
    data.maxima[k].assign(n, std::numeric_limits<float>::quiet_NaN());
    // The returned maxima carry no years. They are matched by walking the years in ascending order
    // and taking the next one for each year with 365 known days, the test annualMaximumTotals uses
    // itself. If either side changes its test, maxima land in the wrong years.
    const std::vector<double> maxima = annualMaximumTotals(series, kTotalDays[k]);
    size_t counted = 0;
    for (size_t i = 0; i < n; ++i)
      if (known[data.years[i]] >= 365 && counted < maxima.size()) data.maxima[k][i] = static_cast<float>(maxima[counted++]);
  }
  return data;
}

// The years from first up to but not including last. It points into a SeriesData that must outlive
// it.
struct View {
  const SeriesData* data;
  size_t first, last;  // years
  // For the whole year the seasons follow one another, each in year order, so the values are not
  // in date order. The statistics taken from them do not depend on the order.
  std::vector<double> amounts(size_t period) const {
    std::vector<double> out;
    for (size_t s = 0; s < kSeasons; ++s) {
      if (period != kWholeYear && s != period) continue;
      const std::vector<size_t>& start = data->amountStart[s];
      for (size_t i = start[first]; i < start[last]; ++i) out.push_back(double(data->amounts[s][i]));
    }
    return out;
  }
  std::vector<double> spells(size_t wet, size_t period) const {
    std::vector<double> out;
    for (size_t s = 0; s < kSeasons; ++s) {
      if (period != kWholeYear && s != period) continue;
      const std::vector<size_t>& start = data->spellStart[wet][s];
      for (size_t i = start[first]; i < start[last]; ++i) out.push_back(double(data->spells[wet][s][i]));
    }
    return out;
  }
  // Years that are not complete are left out, so there can be fewer maxima than years.
  std::vector<double> maxima(size_t k) const {
    std::vector<double> out;
    for (size_t i = first; i < last; ++i)
      if (!std::isnan(data->maxima[k][i])) out.push_back(double(data->maxima[k][i]));
    return out;
  }
  // Needs the days in date order with their gaps, unlike the amounts by season, so it reads the
  // daily array between the starts of the first and the last year.
  std::vector<double> totals(size_t k) const {
    return runningTotals(data->daily, data->gapBefore, data->dayStart[first], data->dayStart[last], kTotalDays[k]);
  }
};

std::optional<double> meanOf(const std::vector<double>& x) {
  if (x.empty()) return std::nullopt;
  double s = 0;
  for (double v : x) s += v;
  return s / double(x.size());
}
// Divides by n - 1, so a single value has no SD.
std::optional<double> sdOf(const std::vector<double>& x) {
  if (x.size() < 2) return std::nullopt;
  const double m = *meanOf(x);
  double ss = 0;
  for (double v : x) ss += (v - m) * (v - m);
  return std::sqrt(ss / double(x.size() - 1));
}
// The standard error of a sample SD from the fourth moment, which a skewed
// sample needs: var(s) ~ (m4 - s^4) / (4 n s^2).
std::optional<double> sdError(const std::vector<double>& x) {
  if (x.size() < 4) return std::nullopt;
  const double m = *meanOf(x);
  double m2 = 0, m4 = 0;
  for (double v : x) m2 += (v - m) * (v - m), m4 += std::pow(v - m, 4);
  m2 /= double(x.size()), m4 /= double(x.size());
  // Equal values leave nothing to divide by.
  if (!(m2 > 0.0)) return std::nullopt;
  // For a normal sample m4 is 3 s^4 and the variance becomes the familiar s^2 / (2n). The bound at
  // 0 catches rounding when m4 and m2 squared are nearly equal.
  return std::sqrt(std::max(m4 - m2 * m2, 0.0) / (4.0 * double(x.size()) * m2));
}
// In percent: the lengths 1, 1, 3, 5 give 50. The exact comparison holds because the lengths are
// whole numbers.
std::optional<double> shareOfOne(const std::vector<double>& x) {
  if (x.empty()) return std::nullopt;
  double n = 0;
  for (double v : x) n += v == 1.0 ? 1.0 : 0.0;
  return 100.0 * n / double(x.size());
}
std::optional<double> longest(const std::vector<double>& x) {
  if (x.empty()) return std::nullopt;
  return *std::max_element(x.begin(), x.end());
}

// One row of the comparison before it is measured. value and error are functions of a View, so
// that the same one serves the record, the generated series and the blocks.
struct Quantity {
  std::string name;
  int period;
  std::function<std::optional<double>(const View&)> value;
  std::function<std::optional<double>(const View&)> error;  // of the observed value; may be empty
  // Empty: the row is shown but not judged. Otherwise a fraction of the observed value, or plain
  // units when absolute is set.
  std::optional<double> tolerance;
  bool absolute = false;
  bool blockMaximum = false;  // the observed whole record against each block (the same length)
};

// A missing value becomes an empty string, which leaves a blank cell in the tables and an empty
// field in the CSV.
std::string number(std::optional<double> v, int decimals) {
  if (!v) return "";
  char text[40];
  std::snprintf(text, sizeof text, "%.*f", decimals, *v);
  return text;
}

}  // namespace

// Interpolates linearly between the two nearest order statistics. For 1, 2, 4, 8 and p 0.5, h is
// 1.5 and the result is 2 + 0.5 * 2 = 3. The vector is taken by value because it is sorted here.
std::optional<double> sampleQuantile(std::vector<double> x, double p) {
  if (x.empty()) return std::nullopt;
  std::sort(x.begin(), x.end());
  const double h = (double(x.size()) - 1.0) * p;
  const size_t lo = static_cast<size_t>(std::floor(h));
  // At p = 1 or with a single value there is no higher neighbour, so the last value stands for
  // both.
  const size_t hi = std::min(lo + 1, x.size() - 1);
  return x[lo] + (h - double(lo)) * (x[hi] - x[lo]);
}

// The ranks one binomial standard deviation either side of n p must both lie within 1 to n. For p
// 0.99, 50 values give 49.5 + 0.7, beyond the last, and fail; 200 values give 198 + 1.4 and pass.
bool quantileEstimable(size_t count, double p) {
  if (count < 10) return false;
  const double n = double(count);
  const double spread = std::sqrt(n * p * (1.0 - p));
  return n * p - spread >= 1.0 && n * p + spread <= n;
}

// Half the distance between the order statistics one standard deviation of rank either side. For
// 100 values and p 0.9 these are ranks 87 and 93. The check on the first line keeps both ranks
// inside the sample.
std::optional<double> quantileStandardError(std::vector<double> x, double p) {
  if (!quantileEstimable(x.size(), p)) return std::nullopt;
  std::sort(x.begin(), x.end());
  const double n = double(x.size());
  const double spread = std::sqrt(n * p * (1.0 - p));
  auto at = [&](double rank) { return x[static_cast<size_t>(std::lround(rank)) - 1]; };
  return (at(n * p + spread) - at(n * p - spread)) / 2.0;
}

// Slides a window over consecutive known days and keeps the largest full total of each year. A
// total belongs to the year of its last day, so one in early January may include December's rain.
// The result is in ascending order of years but does not name them.
std::vector<double> annualMaximumTotals(const ObservedSeries& series, int days) {
  std::map<int, int> known;
  std::map<int, double> largest;
  std::deque<double> window;
  Date previous{};
  bool havePrevious = false;
  for (const ObservedDay& d : series.days) {
    // A window must not join days from both sides of a gap; a missing amount below empties it for
    // the same reason.
    if (havePrevious && !(nextDate(previous) == d.date)) window.clear();
    previous = d.date, havePrevious = true;
    if (!d.precipitation) {
      window.clear();
      continue;
    }
    // Counted before the window is full, so that days just after a gap still count towards a
    // complete year.
    known[d.date.year]++;
    window.push_back(double(*d.precipitation));
    if (static_cast<int>(window.size()) > days) window.pop_front();
    if (static_cast<int>(window.size()) < days) continue;
    double total = 0;
    for (double v : window) total += v;
    auto [it, inserted] = largest.emplace(d.date.year, total);
    if (!inserted) it->second = std::max(it->second, total);
  }
  std::vector<double> out;
  // A leap year with one unknown day still passes with 365. Some run in such a year is long enough
  // for each window used here.
  for (const auto& [year, n] : known)
    if (n >= 365 && largest.count(year)) out.push_back(largest[year]);
  return out;
}

// Rows are produced in the order the report prints them. Each part leaves a value empty where a
// sample is too small, and judges against a target just where the needed values exist.
RainfallComparison compareRainfall(const ObservedSeries& observed, const ObservedSeries& generated) {
  RainfallComparison c;
  const SeriesData od = dataOf(observed), gd = dataOf(generated);
  c.observedYears = static_cast<int>(od.years.size());
  c.generatedYears = static_cast<int>(gd.years.size());
  const View o{&od, 0, od.years.size()}, g{&gd, 0, gd.years.size()};
  std::vector<View> blocks;
  // At least 1, since with a length of 0 the loop below would never end.
  const size_t length = std::max<size_t>(od.years.size(), 1);
  // Whole blocks, side by side. With 30 observed and 1000 generated years there are 33 blocks, and
  // the last 10 years count in the whole generated series alone. With fewer generated than
  // observed years there are none, and the band and percentile stay empty.
  for (size_t b = 0; (b + 1) * length <= gd.years.size(); ++b) blocks.push_back({&gd, b * length, (b + 1) * length});
  c.blocks = static_cast<int>(blocks.size());

  std::vector<Quantity> quantities;
  for (int period = 0; period < kPeriods; ++period) {
    const size_t p = size_t(period);
    quantities.push_back({"wet-day amount SD, mm", period, [p](const View& s) { return sdOf(s.amounts(p)); },
                          [p](const View& s) { return sdError(s.amounts(p)); }, 0.05, false, false});
    for (const auto& [label, q, target] : {std::tuple{"median", 0.5, false}, {"p90", 0.9, true},
                                           {"p99", 0.99, true}, {"p99.9", 0.999, false}}) {
      // A structured binding cannot be captured by a lambda before C++20, so the quantile is
      // copied into a variable first.
      const double quantile = q;
      Quantity x{std::string("wet-day amount ") + label + ", mm", period,
                 [p, quantile](const View& s) { return sampleQuantile(s.amounts(p), quantile); },
                 [p, quantile](const View& s) { return quantileStandardError(s.amounts(p), quantile); },
                 std::nullopt, false, false};
      // The median and p99.9 are shown without a target.
      if (target) x.tolerance = 0.05;
      quantities.push_back(x);
    }
  }
  // The error is that of a mean, SD over the root of the number of complete years. A tolerance,
  // 10%, is set for the 1-day total alone.
  for (size_t k = 0; k < 3; ++k)
    quantities.push_back({"mean annual maximum " + std::to_string(kTotalDays[k]) + "-day total, mm", kWholeYear,
                          [k](const View& s) { return meanOf(s.maxima(k)); },
                          [k](const View& s) -> std::optional<double> {
                            // Fewer than two complete years give no error, and the row then counts
                            // as too short.
                            const auto sd = sdOf(s.maxima(k));
                            if (!sd) return std::nullopt;
                            return *sd / std::sqrt(double(s.maxima(k).size()));
                          },
                          k == 0 ? std::optional<double>(0.10) : std::nullopt, false, false});
  for (int wet = 1; wet >= 0; --wet)
    for (int period = 0; period < kPeriods; ++period) {
      const size_t w = size_t(wet), p = size_t(period);
      const std::string kind = wet ? "wet" : "dry";
      for (const auto& [label, q, target] : {std::tuple{"p50", 0.5, false}, {"p90", 0.9, true}, {"p99", 0.99, true}}) {
        const double quantile = q;
        Quantity x{kind + " spell " + label + ", days", period,
                   [w, p, quantile](const View& s) { return sampleQuantile(s.spells(w, p), quantile); },
                   [w, p, quantile](const View& s) { return quantileStandardError(s.spells(w, p), quantile); },
                   std::nullopt, false, false};
        if (target) x.tolerance = 0.10;
        quantities.push_back(x);
      }
      Quantity share{"share of 1-day " + kind + " spells, %", period,
                     [w, p](const View& s) { return shareOfOne(s.spells(w, p)); },
                     [w, p](const View& s) -> std::optional<double> {
                       const auto v = shareOfOne(s.spells(w, p));
                       if (!v || s.spells(w, p).empty()) return std::nullopt;
                       // The binomial error in percentage points: a share of 40% among 96 spells
                       // gives the root of 2400 / 96, which is 5.
                       return std::sqrt(*v * (100.0 - *v) / double(s.spells(w, p).size()));
                     },
                     std::nullopt, false, false};
      // The tolerance is 3 percentage points here, not 3% of the share, and applies to dry spells
      // alone.
      if (!wet) share.tolerance = 3.0, share.absolute = true;
      quantities.push_back(share);
      Quantity block{"longest " + kind + " spell, days", period,
                     [w, p](const View& s) { return longest(s.spells(w, p)); }, nullptr,
                     std::nullopt, false, false};
      // No error function is given, so such a row can never be marked too short, and without a
      // tolerance it is not judged.
      block.blockMaximum = true;
      quantities.push_back(block);
    }

  for (const Quantity& q : quantities) {
    RainfallRow r;
    r.quantity = q.name;
    r.period = periodName(q.period);
    r.observed = q.value(o);
    std::vector<double> values;
    // A block that cannot give the statistic is passed over, so the band may rest on fewer blocks
    // than were cut.
    for (const View& b : blocks)
      if (auto v = q.value(b)) values.push_back(*v);
    // The longest spell of the observed record sits beside blocks of its
    // length, not beside the whole generated series.
    r.generated = q.blockMaximum ? meanOf(values) : q.value(g);
    if (q.error) r.observedError = q.error(o);
    r.blockLow = sampleQuantile(values, kCentralLow);
    r.blockHigh = sampleQuantile(values, kCentralHigh);
    r.blockMedian = sampleQuantile(values, 0.5);
    if (r.observed && !values.empty()) {
      double below = 0;
      // A tie counts half, which matters for spell lengths in whole days: an observed 4 among
      // blocks of 3, 4, 4, 6 scores 2 of 4, the 50th percentile.
      for (double v : values) below += v < *r.observed ? 1.0 : v == *r.observed ? 0.5 : 0.0;
      r.blockPercentile = 100.0 * below / double(values.size());
    }
    r.tolerance = q.tolerance;
    r.absoluteTolerance = q.absolute;
    // A statistic the record cannot give an error for is set beside what
    // the model gives in as many years, not against a tolerance around a
    // value that may be far from its own expectation.
    r.tooShort = q.error && r.observed && !r.observedError;
    // The blocks' SD takes the place of the missing error. It has to be set after tooShort, which
    // is read from the error being absent.
    if (r.tooShort) {
      r.observedError = sdOf(values);
      if (q.tolerance && r.blockPercentile)
        r.met = *r.blockPercentile >= 100.0 * kCentralLow && *r.blockPercentile <= 100.0 * kCentralHigh;
    } else if (q.tolerance && r.observed && r.generated) {
      // The wider of the tolerance and the standard error. An observed 20 with a tolerance of 0.05
      // allows 1.0, but a standard error of 1.6 widens it to 1.6, and a generated 21.4 then
      // passes.
      const double allowed = std::max(q.absolute ? *q.tolerance : *q.tolerance * std::fabs(*r.observed),
                                      r.observedError.value_or(0.0));
      r.met = std::fabs(*r.generated - *r.observed) <= allowed;
    }
    c.rows.push_back(r);
  }

  // Fitted to the whole series on each side, without blocks, and met stays empty. The rows are
  // added even where a fit failed, with that side blank.
  for (size_t k = 0; k < 3; ++k) {
    const std::optional<GevFit> fo = fitGev(o.maxima(k)), fg = fitGev(g.maxima(k));
    for (double years : kReturnPeriods) {
      ReturnLevelRow r;
      r.days = kTotalDays[k];
      r.years = years;
      if (fo) r.observed = gevReturnLevel(*fo, years, kIntervalConfidence);
      if (fg) r.generated = gevReturnLevel(*fg, years, kIntervalConfidence);
      c.returnLevels.push_back(r);
    }
  }

  for (size_t k = 0; k < 3; ++k) {
    const int days = kTotalDays[k];
    PeaksFitRow fits{days, fitPeaksOverThreshold(o.totals(k), days, kPeaksPerYear),
                     fitPeaksOverThreshold(g.totals(k), days, kPeaksPerYear)};
    // For each return period, the levels of the blocks that could be fitted.
    std::vector<std::vector<double>> blockLevels(std::size(kReturnPeriods));
    for (const View& b : blocks)
      if (const auto fb = fitPeaksOverThreshold(b.totals(k), days, kPeaksPerYear))
        for (size_t y = 0; y < std::size(kReturnPeriods); ++y)
          blockLevels[y].push_back(peaksReturnLevel(*fb, kReturnPeriods[y], kIntervalConfidence).level);
    for (size_t y = 0; y < std::size(kReturnPeriods); ++y) {
      // met stays empty for the 3-day totals, for periods other than kTargetPeriod, and where a
      // fit or the observed lower bound is missing.
      ReturnLevelRow r;
      r.days = days;
      r.years = kReturnPeriods[y];
      if (fits.observed) {
        r.observed = peaksProfileReturnLevel(*fits.observed, r.years, kIntervalConfidence);
        r.observedDelta = peaksReturnLevel(*fits.observed, r.years, kIntervalConfidence);
      }
      // The generated series holds hundreds of peaks, where the two intervals
      // agree and the profile's search costs seconds.
      if (fits.generated) r.generated = peaksReturnLevel(*fits.generated, r.years, kIntervalConfidence);
      r.blockLow = sampleQuantile(blockLevels[y], 0.05);
      r.blockHigh = sampleQuantile(blockLevels[y], 0.95);
      // An interval open above (the deviance stays low over the levels
      // searched) holds every level above its lower bound.
      if (r.years == kTargetPeriod && days != 3 && r.observed && r.generated && r.observed->lower)
        r.met = r.generated->level >= *r.observed->lower &&
                (!r.observed->upper || r.generated->level <= *r.observed->upper);
      c.peaksLevels.push_back(r);
    }
    // Moved last, since the loop above still reads both fits.
    c.peaksFits.push_back(std::move(fits));
  }
  return c;
}

namespace {

// Return levels with both sides' intervals, and with `bands` the generated
// blocks' 5 % and 95 % levels (fitted the same way on each block).
std::string returnLevelTable(const std::vector<ReturnLevelRow>& rows, bool bands) {
  char line[300];
  std::string t;
  const int width = bands ? 37 : 21;  // the observed interval, with the delta method's beside it
  std::snprintf(line, sizeof line, "%-5s %6s %9s %*s %9s %21s %9s %9s  %s\n", "days", "years", "observed", width,
                "90% interval", "generated", "90% interval", bands ? "block 5%" : "", bands ? "block 95%" : "",
                "target");
  t += line;
  // Three forms: empty without a lower bound, "40.1 to 62.3" with both bounds, and "40.1 and
  // above" when the upper one is missing.
  auto interval = [](const std::optional<ReturnLevel>& r) {
    if (!r || !r->lower) return std::string("");
    return number(r->lower, 1) + (r->upper ? " to " + number(r->upper, 1) : " and above");
  };
  // The delta interval is filled for peaks rows alone, so the brackets do not appear in the GEV
  // table.
  for (const ReturnLevelRow& r : rows) {
    std::snprintf(line, sizeof line, "%-5d %6.0f %9s %*s %9s %21s %9s %9s  %s\n", r.days, r.years,
                  r.observed ? number(r.observed->level, 1).c_str() : "", width,
                  (interval(r.observed) + (r.observedDelta ? " (delta " + interval(r.observedDelta) + ")" : "")).c_str(),
                  r.generated ? number(r.generated->level, 1).c_str() : "", interval(r.generated).c_str(),
                  number(r.blockLow, 1).c_str(), number(r.blockHigh, 1).c_str(),
                  r.met ? (*r.met ? "met" : "MISSED") : "");
    // Rows without a target end in padding. Blanks before the newline are removed one at a time,
    // and the newline stays last.
    std::string text = line;
    while (text.size() > 1 && text[text.size() - 2] == ' ') text.erase(text.size() - 2, 1);
    t += text;
  }
  return t;
}

}  // namespace

// Prints the judged quantities first, then the GEV levels, then the peaks fits and their levels.
// The wording describes the rules in compareRainfall and must change with them.
std::string formatRainfallReport(const RainfallComparison& c) {
  char line[400];
  std::string t = "\nRAINFALL AS IT FALLS\n"
                  "Wet days from 0.1 mm. Band: 5% to 95% of the generated blocks of the observed\n"
                  "record's length; pct: % of those blocks below the observed value. Target: within\n"
                  "the tolerance of the observed value, or its standard error (se) where wider. A\n"
                  "record too short to estimate a statistic (a quantile beyond its order statistics)\n"
                  "is judged by its block percentile: met from 5 to 95; its se is the blocks' SD.\n";
  std::snprintf(line, sizeof line, "Observed %d years, generated %d years, %d blocks of %d years.\n\n",
                c.observedYears, c.generatedYears, c.blocks, c.observedYears);
  t += line;
  std::snprintf(line, sizeof line, "%-44s %-4s %9s %9s %8s %9s %9s %6s  %s\n", "quantity", "per", "observed",
                "generated", "se", "band 5%", "band 95%", "pct", "target");
  t += line;
  for (const RainfallRow& r : c.rows) {
    std::string target;
    // A row too short to estimate shows its percentile whether or not it has a target; the verdict
    // goes in front when there is one.
    if (r.tooShort) {
      target = "too short to estimate; block percentile " + (r.blockPercentile ? number(r.blockPercentile, 1) : "none");
      if (r.met) target = std::string(*r.met ? "met" : "MISSED") + " (" + target + ")";
    } else if (r.met) {
      char tol[40];
      // A fraction is printed as a percentage, 0.05 as 5%, and an absolute tolerance as points. A
      // verdict on this branch implies that a tolerance is set.
      std::snprintf(tol, sizeof tol, r.absoluteTolerance ? "%.0f points" : "%.0f%%",
                    r.absoluteTolerance ? *r.tolerance : *r.tolerance * 100.0);
      target = std::string(*r.met ? "met" : "MISSED") + " (" + tol + ")";
    }
    std::snprintf(line, sizeof line, "%-44s %-4s %9s %9s %8s %9s %9s %6s  %s\n", r.quantity.c_str(), r.period.c_str(),
                  number(r.observed, 2).c_str(), number(r.generated, 2).c_str(), number(r.observedError, 2).c_str(),
                  number(r.blockLow, 2).c_str(), number(r.blockHigh, 2).c_str(), number(r.blockPercentile, 1).c_str(),
                  target.c_str());
    t += line;
  }
  t += "(longest spell: generated is the mean of the blocks' longest, the observed record's longest set beside them)\n";
  t += "\nGEV return levels of annual maximum totals, mm, maximum likelihood (Coles 2001, 3.3),\n"
       "90% intervals by the delta method (none below five maxima). Not the target: see below.\n";
  t += returnLevelTable(c.returnLevels, false);
  t += "\nReturn levels from peaks over a threshold, mm (Coles 2001, 4.3; runs declustering, 5.3.2):\n"
       "the clusters of D-day totals above the threshold u, a cluster ended by D totals at or\n"
       "below it, u set for at most " + number(kPeaksPerYear, 0) + " clusters a year; their peaks' excesses fitted by a\n"
       "generalized Pareto distribution, their number a year as a Poisson rate (eq. 4.13).\n"
       "Observed 90% intervals by profile likelihood (4.3.4; the rate held), in brackets the delta\n"
       "method's (eq. 4.15); generated ones by the delta method. This fit's observed interval is the\n"
       "target's: the generated 20-year 1- and 5-day levels (fitted the same way) inside it.\n"
       "Blocks: the same fit on each generated block.\n";
  std::snprintf(line, sizeof line, "%-5s %-9s %8s %6s %7s %16s %16s\n", "days", "series", "u", "peaks", "a year",
                "GPD scale (se)", "GPD shape (se)");
  t += line;
  // The pairs hold pointers to the optional fits, hence the double dereference below, and the fits
  // are not copied.
  for (const PeaksFitRow& f : c.peaksFits)
    for (const auto& [name, fit] : {std::pair{"observed", &f.observed}, std::pair{"generated", &f.generated}}) {
      if (!*fit) {
        std::snprintf(line, sizeof line, "%-5d %-9s %s\n", f.days, name, "no fit (fewer than 10 peaks)");
        t += line;
        continue;
      }
      const PeaksOverThreshold& p = **fit;
      // Index 0 is the scale and 1 the shape. Without a covariance matrix the value stands alone,
      // with no brackets.
      auto withError = [&](double value, size_t i) {
        std::optional<double> se;
        if (p.excesses.covariance.size() == 2) se = std::sqrt(p.excesses.covariance[i][i]);
        return number(value, 3) + (se ? " (" + number(se, 3) + ")" : "");
      };
      std::snprintf(line, sizeof line, "%-5d %-9s %8.2f %6zu %7.2f %16s %16s\n", f.days, name, p.threshold,
                    p.peaks.size(), p.rate, withError(p.excesses.scale, 0).c_str(),
                    withError(p.excesses.shape, 1).c_str());
      t += line;
    }
  t += returnLevelTable(c.peaksLevels, true);
  return t;
}

// Writes rows without a header. The columns are: rainfall, quantity, period, observed, generated,
// generated minus observed, a statistic, and an empty last one.
std::string formatRainfallCsvRows(const RainfallComparison& c) {
  std::string t;
  auto row = [&](const std::string& quantity, const std::string& period, std::optional<double> o,
                 std::optional<double> g, std::optional<double> statistic) {
    std::string q = quantity;
    // Fields are not quoted, so a comma in a name would shift the columns: "wet-day amount SD, mm"
    // is written with a semicolon.
    std::replace(q.begin(), q.end(), ',', ';');
    std::optional<double> d;
    if (o && g) d = *g - *o;
    t += "rainfall," + q + "," + period + "," + number(o, 4) + "," + number(g, 4) + "," + number(d, 4) + "," +
         number(statistic, 1) + ",\n";
  };
  // Four rows for each quantity: the values, the observed error, and the two ends of the band. The
  // band stands in the generated column because it comes from the generated blocks.
  for (const RainfallRow& r : c.rows) {
    row(r.quantity, r.period, r.observed, r.generated, r.blockPercentile);
    // The name changes with the meaning of observedError, which holds the blocks' SD in this case.
    if (r.tooShort)
      row(r.quantity + " too short to estimate; block sd and percentile", r.period, r.observedError, std::nullopt,
          r.blockPercentile);
    else
      row(r.quantity + " observed se", r.period, r.observedError, std::nullopt, std::nullopt);
    row(r.quantity + " block 5%", r.period, std::nullopt, r.blockLow, std::nullopt);
    row(r.quantity + " block 95%", r.period, std::nullopt, r.blockHigh, std::nullopt);
  }
  // These pass an absent level or bound on as an empty field, so a missing fit still yields its
  // full set of rows.
  auto level = [](const std::optional<ReturnLevel>& x) { return x ? std::optional<double>(x->level) : std::nullopt; };
  auto lower = [](const std::optional<ReturnLevel>& x) { return x ? x->lower : std::nullopt; };
  auto upper = [](const std::optional<ReturnLevel>& x) { return x ? x->upper : std::nullopt; };
  for (const ReturnLevelRow& r : c.returnLevels) {
    const std::string q = "GEV " + std::to_string(r.days) + "-day " + number(r.years, 0) + "-year level, mm";
    row(q, "YR", level(r.observed), level(r.generated), std::nullopt);
    row(q + " 90% lower", "YR", lower(r.observed), lower(r.generated), std::nullopt);
    row(q + " 90% upper", "YR", upper(r.observed), upper(r.generated), std::nullopt);
  }
  for (const PeaksFitRow& f : c.peaksFits) {
    const std::string q = "POT " + std::to_string(f.days) + "-day ";
    // get is read from the fit if there is one, otherwise the field is empty. It is a generic
    // parameter so that each lambda below can name a different member.
    auto field = [](const std::optional<PeaksOverThreshold>& p, auto get) {
      return p ? std::optional<double>(get(*p)) : std::nullopt;
    };
    auto both = [&](const std::string& name, auto get) {
      row(q + name, "YR", field(f.observed, get), field(f.generated, get), std::nullopt);
    };
    both("threshold, mm", [](const PeaksOverThreshold& p) { return p.threshold; });
    both("peaks", [](const PeaksOverThreshold& p) { return double(p.peaks.size()); });
    both("peaks a year", [](const PeaksOverThreshold& p) { return p.rate; });
    both("GPD scale, mm", [](const PeaksOverThreshold& p) { return p.excesses.scale; });
    both("GPD shape", [](const PeaksOverThreshold& p) { return p.excesses.shape; });
  }
  for (const ReturnLevelRow& r : c.peaksLevels) {
    const std::string q = "POT " + std::to_string(r.days) + "-day " + number(r.years, 0) + "-year level, mm";
    row(q, "YR", level(r.observed), level(r.generated), std::nullopt);
    row(q + " 90% lower", "YR", lower(r.observed), lower(r.generated), std::nullopt);
    row(q + " 90% upper", "YR", upper(r.observed), upper(r.generated), std::nullopt);
    // The observed side alone has a delta interval beside the profile one; the generated interval
    // above is already by the delta method.
    row(q + " delta 90% lower", "YR", lower(r.observedDelta), std::nullopt, std::nullopt);
    row(q + " delta 90% upper", "YR", upper(r.observedDelta), std::nullopt, std::nullopt);
    row(q + " block 5%", "YR", std::nullopt, r.blockLow, std::nullopt);
    row(q + " block 95%", "YR", std::nullopt, r.blockHigh, std::nullopt);
    // The target's rows: 1 when the generated level is inside the observed interval.
    if (r.met)
      row("POT " + std::to_string(r.days) + "-day " + number(r.years, 0) +
              "-year level inside the observed POT 90% interval (1 yes; 0 no)",
          "YR", std::nullopt, *r.met ? 1.0 : 0.0, std::nullopt);
  }
  return t;
}

}  // namespace kova::stats
