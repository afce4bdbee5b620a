/*
 * Measures how a series' temperatures depend on wet and dry days, persist from day to day and vary
 * between years, and sets an observed series beside a generated one. measureTemperatures passes
 * over the days twice, first for the calendar-month means and then for everything that needs
 * anomalies from them, collecting yearly values from complete years. compareTemperatures runs it
 * on both series and builds the rows; year-to-year statistics go through blockRow, which also
 * ranks the observed value among generated blocks of equal length. The two formatters print the
 * rows in the order they were added.
 */
#include "tools/stats/analysis/temperature_statistics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>

#include "tools/stats/analysis/monthly_summary.h"

namespace kova::stats {

namespace {

constexpr float kFrost = 0.0f;
constexpr float kHot = 30.0f;
constexpr int kHeatSpellDays = 3;

// Correlation from running sums, so no samples are kept. vx, vy and the numerator are all n times
// the variance or covariance, and the factor cancels in the ratio.
struct Pearson {
  double n = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
  void add(double x, double y) { n += 1, sx += x, sy += y, sxx += x * x, syy += y * y, sxy += x * y; }
  std::optional<double> value() const {
    // Two points lie on a line and would give a correlation of 1 or -1 whatever the data.
    if (n < 3) return std::nullopt;
    const double vx = sxx - sx * sx / n, vy = syy - sy * sy / n;
    // A constant variable has no correlation; rounding can even leave its variance slightly below
    // zero, which the square root could not take.
    if (vx <= 0 || vy <= 0) return std::nullopt;
    return (sxy - sx * sy / n) / std::sqrt(vx * vy);
  }
};

struct Mean {
  double n = 0, s = 0;
  void add(double x) { n += 1, s += x; }
  std::optional<double> value() const { return n > 0 ? std::optional<double>(s / n) : std::nullopt; }
};

// Both passes of measureTemperatures must use this same test: the second reads month means that
// exist because the first counted the day.
bool complete(const ObservedDay& d) { return d.precipitation && d.tmax && d.tmin; }

// The longest run of days with `test` true, counting runs through the year.
struct YearAccumulator {
  // Complete days seen so far; closeYear compares it with the calendar length of the year.
  int days = 0;
  double tmax = 0, tmin = 0, precipitation = 0, frost = 0, hot = 0, heatSpells = 0;
  std::array<double, 12> mTmax{}, mTmin{}, mPrecipitation{};
  std::array<int, 12> mDays{};
  // The runs in progress and the longest so far. They start anew with each year, so a spell that
  // crosses New Year is split between the two years.
  int hotRun = 0, dryRun = 0, wetRun = 0, longestDry = 0, longestWet = 0;
};

}  // namespace

// Divides by n - 1 and so needs two values; monthlySdOf relies on two or more values giving a
// result.
std::optional<double> sampleStandardDeviation(const std::vector<double>& v) {
  if (v.size() < 2) return std::nullopt;
  double s = 0;
  for (double x : v) s += x;
  const double mean = s / static_cast<double>(v.size());
  double ss = 0;
  for (double x : v) ss += (x - mean) * (x - mean);
  return std::sqrt(ss / static_cast<double>(v.size() - 1));
}

TemperatureStatistics measureTemperatures(const ObservedSeries& series) {
  TemperatureStatistics t;
  // Calendar-month means, for the anomalies.
  std::array<Mean, 12> monthTmax, monthTmin;
  // Takes in complete days of incomplete years too, so the month means rest on more days than the
  // yearly values may.
  for (const ObservedDay& d : series.days)
    if (complete(d)) monthTmax[d.date.month - 1].add(double(*d.tmax)), monthTmin[d.date.month - 1].add(double(*d.tmin));
  // One slot per season and one for the whole year, indexed by period: Tmax on wet and dry days,
  // then Tmin on wet and dry days.
  std::array<Mean, kPeriods> xw, xd, nw, nd;
  std::array<Pearson, kPeriods> lagX, lagN, xn;
  const ObservedDay* previous = nullptr;
  YearAccumulator year;
  int currentYear = series.days.empty() ? 0 : series.days.front().date.year;
  auto closeYear = [&](int y) {
    const int length = daysInMonth(y, 2) == 29 ? 366 : 365;
    // One day with a missing value leaves the count short and drops the whole year, since a total
    // or a spell maximum from part of a year would not compare with the others.
    if (year.days == length) {
      // The yearly vectors grow together, so one index means the same year in each of them, and
      // the size of annualTmax serves as the number of years for all.
      t.annualTmax.push_back(year.tmax / year.days);
      t.annualTmin.push_back(year.tmin / year.days);
      t.annualPrecipitation.push_back(year.precipitation);
      t.frostDays.push_back(year.frost);
      t.hotDays.push_back(year.hot);
      t.heatSpells.push_back(year.heatSpells);
      std::array<double, 12> mx{}, mn{};
      // A full year has days in all twelve months, so no mDays is zero here.
      for (size_t m = 0; m < 12; ++m) mx[m] = year.mTmax[m] / year.mDays[m], mn[m] = year.mTmin[m] / year.mDays[m];
      t.monthlyTmax.push_back(mx);
      t.monthlyTmin.push_back(mn);
      t.monthlyPrecipitation.push_back(year.mPrecipitation);
      t.longestDrySpell.push_back(year.longestDry);
      t.longestWetSpell.push_back(year.longestWet);
    }
    // Runs for a dropped year as well, so that none of its sums reach the next one.
    year = YearAccumulator();
  };
  for (const ObservedDay& d : series.days) {
    // Checked before the day's values are looked at, so a year whose first day is incomplete still
    // closes the one before it. The days of a year must stand together in the series.
    if (d.date.year != currentYear) {
      closeYear(currentYear);
      currentYear = d.date.year;
    }
    if (!complete(d)) {
      // The next complete day then has no partner for the lag-1 correlation.
      previous = nullptr;
      year.hotRun = year.dryRun = year.wetRun = 0;
      continue;
    }
    const bool wet = *d.precipitation >= kWetDayThreshold;
    const double tx = double(*d.tmax), tn = double(*d.tmin), pr = double(*d.precipitation);
    const int season = seasonOfMonth(d.date.month);
    const size_t m = static_cast<size_t>(d.date.month - 1);
    // Each day counts twice, once for its season and once for the whole year.
    for (int p : {season, kWholeYear}) {
      (wet ? xw : xd)[p].add(tx);
      (wet ? nw : nd)[p].add(tn);
    }
    // Without taking out the month means, the annual cycle shared by Tmax and Tmin would pass for
    // correlation between them.
    const double ax = tx - *monthTmax[m].value(), an = tn - *monthTmin[m].value();
    for (int p : {season, kWholeYear}) xn[p].add(ax, an);
    // Pairs must be calendar neighbours, and they may span a month or year end. A pair is filed
    // under the season of its later day: the last of February with 1 March counts for MAM.
    if (previous != nullptr && nextDate(previous->date) == d.date) {
      const size_t pm = static_cast<size_t>(previous->date.month - 1);
      for (int p : {season, kWholeYear}) {
        // The earlier day is measured against its own month's mean, so the step between two
        // months' means does not enter the persistence.
        lagX[p].add(double(*previous->tmax) - *monthTmax[pm].value(), ax);
        lagN[p].add(double(*previous->tmin) - *monthTmin[pm].value(), an);
      }
    }
    previous = &d;
    ++year.days;
    year.tmax += tx, year.tmin += tn, year.precipitation += pr;
    year.mTmax[m] += tx, year.mTmin[m] += tn, year.mPrecipitation[m] += pr, ++year.mDays[m];
    if (*d.tmin < kFrost) year.frost += 1;
    if (*d.tmax >= kHot) {
      year.hot += 1;
      // Equality counts a run once, on its third day: five hot days in a row add one heat spell,
      // not three.
      if (++year.hotRun == kHeatSpellDays) year.heatSpells += 1;
    } else {
      year.hotRun = 0;
    }
    if (wet) {
      year.dryRun = 0;
      year.longestWet = std::max(year.longestWet, ++year.wetRun);
    } else {
      year.wetRun = 0;
      year.longestDry = std::max(year.longestDry, ++year.dryRun);
    }
  }
  // No later day changes the year after the last one, so it is closed here.
  if (!series.days.empty()) closeYear(currentYear);
  for (int p = 0; p < kPeriods; ++p) {
    t.tmaxWet[p] = xw[p].value(), t.tmaxDry[p] = xd[p].value();
    t.tminWet[p] = nw[p].value(), t.tminDry[p] = nd[p].value();
    t.tmaxLag1[p] = lagX[p].value(), t.tminLag1[p] = lagN[p].value();
    t.tmaxTminCorrelation[p] = xn[p].value();
  }
  return t;
}

namespace {

// Empty unless both values exist, which the reports show as a blank; callers pass the minuend
// first.
std::optional<double> difference(const std::optional<double>& a, const std::optional<double>& b) {
  return a && b ? std::optional<double>(*a - *b) : std::nullopt;
}

std::optional<double> meanOf(const std::vector<double>& v) {
  if (v.empty()) return std::nullopt;
  double s = 0;
  for (double x : v) s += x;
  return s / static_cast<double>(v.size());
}

// A year-to-year statistic of a run of years.
using YearStatistic = std::function<std::optional<double>(size_t first, size_t count)>;

// The statistic of the observed years, of all generated years, and the
// percentile of the observed among generated blocks of the observed length.
VariabilityRow blockRow(std::string quantity, std::string period, size_t observedYears, size_t generatedYears,
                        const YearStatistic& observed, const YearStatistic& generated) {
  VariabilityRow row{std::move(quantity), std::move(period), observed(0, observedYears),
                     generated(0, generatedYears), std::nullopt, 0, {}, {}};
  // With fewer than two observed years a block says nothing about variability, and with none the
  // loop below would step by zero and not end.
  if (!row.observed || observedYears < 2) return row;
  int below = 0, blocks = 0;
  // Blocks do not overlap, and years left over at the end are ignored: 30 observed and 100
  // generated years give blocks at 0, 30 and 60, with 10 years unused.
  for (size_t first = 0; first + observedYears <= generatedYears; first += observedYears) {
    const std::optional<double> b = generated(first, observedYears);
    if (!b) continue;
    ++blocks;
    // Ties do not count as below. If 2 of 3 blocks are below the observed value, the percentile is
    // 66.7.
    if (*b < *row.observed) ++below;
  }
  row.blocks = blocks;
  if (blocks > 0) row.blockPercentile = 100.0 * below / blocks;
  return row;
}

// The returned function holds a reference, so the vector must outlive it. compareTemperatures
// passes members of its two local measurements, which last until it returns. The same holds for
// the three builders below.
YearStatistic sdOf(const std::vector<double>& values) {
  return [&values](size_t first, size_t count) {
    // A range that runs past the years gives no value instead of reading beyond the vector.
    if (first + count > values.size()) return std::optional<double>();
    return sampleStandardDeviation(std::vector<double>(values.begin() + static_cast<long>(first),
                                                       values.begin() + static_cast<long>(first + count)));
  };
}
YearStatistic meanOfYears(const std::vector<double>& values) {
  return [&values](size_t first, size_t count) {
    if (first + count > values.size() || count == 0) return std::optional<double>();
    return meanOf(std::vector<double>(values.begin() + static_cast<long>(first),
                                      values.begin() + static_cast<long>(first + count)));
  };
}
// The mean over the twelve months of the SD across years of the month's value.
YearStatistic monthlySdOf(const std::vector<std::array<double, 12>>& values) {
  return [&values](size_t first, size_t count) {
    // At least two years here means that the deviation dereferenced below exists for each month.
    if (first + count > values.size() || count < 2) return std::optional<double>();
    double s = 0;
    for (size_t m = 0; m < 12; ++m) {
      std::vector<double> v;
      for (size_t y = first; y < first + count; ++y) v.push_back(values[y][m]);
      // The deviation is taken within one calendar month before averaging, so differences between
      // January and July do not inflate it.
      s += *sampleStandardDeviation(v);
    }
    return std::optional<double>(s / 12.0);
  };
}
YearStatistic longestOf(const std::vector<int>& values) {
  return [&values](size_t first, size_t count) {
    // An empty range has no maximum that could be dereferenced.
    if (first + count > values.size() || count == 0) return std::optional<double>();
    return std::optional<double>(
        *std::max_element(values.begin() + static_cast<long>(first), values.begin() + static_cast<long>(first + count)));
  };
}

// A missing value becomes an empty string: a blank column in the report and an empty field in the
// CSV rows.
std::string number(const std::optional<double>& v, int decimals) {
  if (!v) return "";
  char text[48];
  std::snprintf(text, sizeof text, "%.*f", decimals, *v);
  return text;
}

}  // namespace

TemperatureComparison compareTemperatures(const ObservedSeries& observedSeries, const ObservedSeries& generatedSeries) {
  const TemperatureStatistics o = measureTemperatures(observedSeries), g = measureTemperatures(generatedSeries);
  TemperatureComparison c;
  c.observedYears = static_cast<int>(o.annualTmax.size());
  c.generatedYears = static_cast<int>(g.annualTmax.size());
  for (int p = 0; p < kPeriods; ++p) {
    const std::string period = periodName(p);
    // These rows compare the two series directly, without blocks, so their percentile, tolerance
    // and standard error stay empty.
    c.rows.push_back({"Tmax wet minus dry, C", period, difference(o.tmaxWet[p], o.tmaxDry[p]),
                      difference(g.tmaxWet[p], g.tmaxDry[p]), std::nullopt, 0, {}, {}});
    c.rows.push_back({"Tmin wet minus dry, C", period, difference(o.tminWet[p], o.tminDry[p]),
                      difference(g.tminWet[p], g.tminDry[p]), std::nullopt, 0, {}, {}});
    c.rows.push_back({"Tmax on wet days, C", period, o.tmaxWet[p], g.tmaxWet[p], std::nullopt, 0, {}, {}});
    c.rows.push_back({"Tmax on dry days, C", period, o.tmaxDry[p], g.tmaxDry[p], std::nullopt, 0, {}, {}});
    c.rows.push_back({"Tmin on wet days, C", period, o.tminWet[p], g.tminWet[p], std::nullopt, 0, {}, {}});
    c.rows.push_back({"Tmin on dry days, C", period, o.tminDry[p], g.tminDry[p], std::nullopt, 0, {}, {}});
    c.rows.push_back({"lag-1 autocorrelation of Tmax", period, o.tmaxLag1[p], g.tmaxLag1[p], std::nullopt, 0, {}, {}});
    c.rows.push_back({"lag-1 autocorrelation of Tmin", period, o.tminLag1[p], g.tminLag1[p], std::nullopt, 0, {}, {}});
    c.rows.push_back({"Tmax-Tmin correlation", period, o.tmaxTminCorrelation[p], g.tmaxTminCorrelation[p],
                      std::nullopt, 0, {}, {}});
  }
  // Counts of complete years, not of calendar years covered; a block is a run of consecutive
  // entries and may skip over a dropped year.
  const size_t oy = o.annualTmax.size(), gy = g.annualTmax.size();
  c.rows.push_back(blockRow("SD of annual mean Tmax, C", "YR", oy, gy, sdOf(o.annualTmax), sdOf(g.annualTmax)));
  c.rows.push_back(blockRow("SD of annual mean Tmin, C", "YR", oy, gy, sdOf(o.annualTmin), sdOf(g.annualTmin)));
  c.rows.push_back(blockRow("SD of annual precipitation, mm", "YR", oy, gy, sdOf(o.annualPrecipitation),
                            sdOf(g.annualPrecipitation)));
  c.rows.push_back(blockRow("SD of monthly mean Tmax, C (mean of months)", "YR", oy, gy, monthlySdOf(o.monthlyTmax),
                            monthlySdOf(g.monthlyTmax)));
  c.rows.push_back(blockRow("SD of monthly mean Tmin, C (mean of months)", "YR", oy, gy, monthlySdOf(o.monthlyTmin),
                            monthlySdOf(g.monthlyTmin)));
  c.rows.push_back(blockRow("SD of monthly precipitation, mm (mean of months)", "YR", oy, gy,
                            monthlySdOf(o.monthlyPrecipitation), monthlySdOf(g.monthlyPrecipitation)));
  // The counts are held to 10% of the observed, or to the standard error of
  // the observed mean over the years where that is wider: a few years of
  // frost days say no more than that.
  auto counted = [&](VariabilityRow row, const std::vector<double>& years) {
    const std::optional<double> sd = sdOf(years)(0, years.size());
    // Frost days of 10, 20, 10 and 20 have a deviation of 5.77 and so a standard error of 2.89,
    // wider than 10% of their mean of 15, which is 1.5.
    if (sd) row.standardError = *sd / std::sqrt(static_cast<double>(years.size()));
    row.tolerance = 0.10;
    return row;
  };
  c.rows.push_back(counted(blockRow("frost days (Tmin < 0 C) a year", "YR", oy, gy, meanOfYears(o.frostDays),
                                    meanOfYears(g.frostDays)),
                           o.frostDays));
  c.rows.push_back(blockRow("SD of yearly frost days", "YR", oy, gy, sdOf(o.frostDays), sdOf(g.frostDays)));
  c.rows.push_back(counted(blockRow("hot days (Tmax >= 30 C) a year", "YR", oy, gy, meanOfYears(o.hotDays),
                                    meanOfYears(g.hotDays)),
                           o.hotDays));
  c.rows.push_back(blockRow("SD of yearly hot days", "YR", oy, gy, sdOf(o.hotDays), sdOf(g.hotDays)));
  c.rows.push_back(blockRow("heat spells (3+ days >= 30 C) a year", "YR", oy, gy, meanOfYears(o.heatSpells),
                            meanOfYears(g.heatSpells)));
  // The longest spell of a block of the observed length, not of the whole run.
  auto blockMean = [&](const std::vector<int>& values) {
    std::vector<double> maxima;
    // The check on oy comes first because a zero step would repeat without end on an empty range.
    for (size_t first = 0; oy > 0 && first + oy <= values.size(); first += oy)
      maxima.push_back(*std::max_element(values.begin() + static_cast<long>(first),
                                         values.begin() + static_cast<long>(first + oy)));
    return meanOf(maxima);
  };
  VariabilityRow dry = blockRow("longest dry spell within the years, days", "YR", oy, gy, longestOf(o.longestDrySpell),
                                longestOf(g.longestDrySpell));
  // blockRow took the maximum over all generated years, which grows with the length of the run;
  // the mean of the block maxima compares like with like. It is empty when the generated run is
  // shorter than one block. The percentile from blockRow stays.
  dry.generated = blockMean(g.longestDrySpell);
  VariabilityRow wetRow = blockRow("longest wet spell within the years, days", "YR", oy, gy,
                                   longestOf(o.longestWetSpell), longestOf(g.longestWetSpell));
  wetRow.generated = blockMean(g.longestWetSpell);
  c.rows.push_back(dry);
  c.rows.push_back(wetRow);
  return c;
}

// The relative tolerance is tried first, the standard error second. With 20 observed, a 10%
// tolerance and a standard error of 3, a generated 21.5 is "met (10%)", 22.5 is "met within se"
// and 24 is "not met". Rows without a tolerance get no verdict.
std::string targetVerdict(const VariabilityRow& r) {
  if (!r.tolerance || !r.observed || !r.generated) return "";
  const double miss = std::fabs(*r.generated - *r.observed);
  char text[32];
  std::snprintf(text, sizeof text, "met (%.0f%%)", 100.0 * *r.tolerance);
  if (miss <= *r.tolerance * std::fabs(*r.observed)) return text;
  if (r.standardError && miss <= *r.standardError) return "met within se";
  return "not met";
}

std::string formatTemperatureReport(const TemperatureComparison& c) {
  std::string t = "\nTEMPERATURES BY WET AND DRY DAY, PERSISTENCE, YEAR-TO-YEAR VARIABILITY\n";
  t += "(anomalies from each series' calendar-month means; complete years: observed " +
       std::to_string(c.observedYears) + ", generated " + std::to_string(c.generatedYears) +
       "; block %: share of generated blocks of " + std::to_string(c.observedYears) +
       " years whose value is below the observed; spell maxima are the blocks' mean)\n";
  char line[256];
  std::snprintf(line, sizeof line, "%-50s %-4s %10s %10s %10s %8s %7s  %s\n", "quantity", "per", "observed",
                "generated", "difference", "block %", "se", "target");
  t += line;
  for (const VariabilityRow& r : c.rows) {
    // The widths must match those of the heading above, or the columns drift apart. The difference
    // is generated minus observed, so a positive one means the generated value is higher.
    std::snprintf(line, sizeof line, "%-50s %-4s %10s %10s %10s %8s %7s  %s", r.quantity.c_str(), r.period.c_str(),
                  number(r.observed, 3).c_str(), number(r.generated, 3).c_str(),
                  number(difference(r.generated, r.observed), 3).c_str(), number(r.blockPercentile, 1).c_str(),
                  number(r.standardError, 2).c_str(), targetVerdict(r).c_str());
    std::string text = line;
    // Rows without a verdict or standard error would otherwise end in padding blanks.
    text.erase(text.find_last_not_of(' ') + 1);
    t += text + "\n";
  }
  return t;
}

std::string formatTemperatureCsvRows(const TemperatureComparison& c) {
  std::string t;
  for (const VariabilityRow& r : c.rows) {
    std::string quantity = r.quantity;
    // Quantity names hold commas, which would split the field: "Tmax on wet days, C" is written as
    // "Tmax on wet days; C".
    std::replace(quantity.begin(), quantity.end(), ',', ';');
    // The closing comma leaves an empty last field. Standard error and verdict appear in the text
    // report and not here.
    t += "temperature," + quantity + "," + r.period + "," + number(r.observed, 4) + "," + number(r.generated, 4) +
         "," + number(difference(r.generated, r.observed), 4) + "," + number(r.blockPercentile, 1) + ",\n";
  }
  return t;
}

}  // namespace kova::stats
