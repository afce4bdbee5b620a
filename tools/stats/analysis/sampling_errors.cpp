#include "tools/stats/analysis/sampling_errors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

#include "records/calendar.h"
#include "tools/stats/analysis/fitted_model.h"

namespace kova::stats {

double ratioStandardError(const std::vector<double>& a, const std::vector<double>& b) {
  const size_t k = std::min(a.size(), b.size());
  if (k < 2) return 0.0;
  double sumA = 0, sumB = 0;
  for (size_t i = 0; i < k; ++i) sumA += a[i], sumB += b[i];
  if (sumB <= 0.0) return 0.0;
  const double r = sumA / sumB;
  double squares = 0;
  for (size_t i = 0; i < k; ++i) squares += (a[i] - r * b[i]) * (a[i] - r * b[i]);
  const double kd = static_cast<double>(k);
  return std::sqrt(kd / (kd - 1.0) * squares) / sumB;
}

namespace {

// One (year, month) of the record.
struct Block {
  double days = 0, wet = 0, precipitation = 0, precipitationSquares = 0;  // days with precipitation
  double fromWet = 0, wetToWet = 0;
  double nx = 0, sx = 0, ssx = 0, nn = 0, sn = 0, ssn = 0;
  double calendarDays = 0;
};

// The standard error of a pooled deviation, by the delta method from that of
// the pooled variance: each block's numerator its sum of squares around the
// pooled mean.
double deviationError(const std::vector<Block>& blocks, double Block::*n, double Block::*s, double Block::*ss) {
  double count = 0, sum = 0;
  for (const Block& b : blocks) count += b.*n, sum += b.*s;
  if (count < 2) return 0.0;
  const double mean = sum / count;
  std::vector<double> a, d;
  double squares = 0;
  for (const Block& b : blocks) {
    if (b.*n <= 0) continue;
    a.push_back(b.*ss - 2.0 * mean * b.*s + b.*n * mean * mean);
    d.push_back(b.*n);
    squares += a.back();
  }
  const double variance = squares / count;
  return variance > 0.0 ? ratioStandardError(a, d) / (2.0 * std::sqrt(variance)) : 0.0;
}

// A month's errors with the units moderatedErrors pools them in.
struct ErrorsAndUnits {
  StatisticErrors errors, units;
};

ErrorsAndUnits errorsAndUnits(const ObservedSeries& series) {
  std::map<std::pair<int, int>, Block> byMonth;  // (month, year)
  const ObservedDay* previous = nullptr;
  for (const ObservedDay& day : series.days) {
    auto [it, added] = byMonth.try_emplace({day.date.month, day.date.year});
    Block& b = it->second;
    if (added) b.calendarDays = daysInMonth(day.date.year, day.date.month);
    if (day.tmax) b.nx += 1, b.sx += double(*day.tmax), b.ssx += double(*day.tmax) * double(*day.tmax);
    if (day.tmin) b.nn += 1, b.sn += double(*day.tmin), b.ssn += double(*day.tmin) * double(*day.tmin);
    if (day.precipitation) {
      const bool wet = *day.precipitation >= kWetDayThreshold;
      b.days += 1;
      b.wet += wet ? 1 : 0;
      b.precipitation += double(*day.precipitation);
      b.precipitationSquares += double(*day.precipitation) * double(*day.precipitation);
      // As the summary counts it: the transition belongs to today's month.
      if (previous != nullptr && previous->precipitation && nextDate(previous->date) == day.date &&
          *previous->precipitation >= kWetDayThreshold) {
        b.fromWet += 1;
        b.wetToWet += wet ? 1 : 0;
      }
    }
    previous = &day;
  }
  StatisticErrors e, u;
  for (int m = 1; m <= 12; ++m) {
    std::vector<Block> blocks;
    for (auto it = byMonth.lower_bound({m, 0}); it != byMonth.end() && it->first.first == m; ++it)
      blocks.push_back(it->second);
    const size_t k = static_cast<size_t>(m - 1);
    e.years[k] = static_cast<int>(blocks.size());
    if (blocks.empty()) continue;
    double calendarDays = 0;
    std::vector<double> days, wet, precipitation, fromWet, wetToWet, nx, sx, nn, sn;
    for (const Block& b : blocks) {
      calendarDays += b.calendarDays;
      days.push_back(b.days), wet.push_back(b.wet), precipitation.push_back(b.precipitation);
      fromWet.push_back(b.fromWet), wetToWet.push_back(b.wetToWet);
      nx.push_back(b.nx), sx.push_back(b.sx), nn.push_back(b.nn), sn.push_back(b.sn);
    }
    // The summary's totals are daily means times the month's mean length.
    const double length = calendarDays / static_cast<double>(blocks.size());
    e.wetDays[k] = length * ratioStandardError(wet, days);
    e.precipitation[k] = length * ratioStandardError(precipitation, days);
    e.pww[k] = ratioStandardError(wetToWet, fromWet);
    e.tmx[k] = ratioStandardError(sx, nx);
    e.tmn[k] = ratioStandardError(sn, nn);
    e.sdmx[k] = deviationError(blocks, &Block::nx, &Block::sx, &Block::ssx);
    e.sdmn[k] = deviationError(blocks, &Block::nn, &Block::sn, &Block::ssn);
    // The units are each mean's error were its days independent, sd / sqrt(n)
    // (for a proportion sqrt(p (1 - p) / n)): over them, what is left is the
    // persistence's inflation, much the same from month to month, where the
    // errors themselves follow the wet fraction and the amounts (a dry
    // July's few wet days and its total vary less than a wet January's,
    // but more for their size).
    auto binomial = [](const std::vector<double>& hits, const std::vector<double>& trials) {
      double h = 0, n = 0;
      for (size_t i = 0; i < hits.size(); ++i) h += hits[i], n += trials[i];
      if (n <= 0) return 0.0;
      const double p = h / n;
      return std::sqrt(p * (1.0 - p) / n);
    };
    const double rootYears = std::sqrt(static_cast<double>(blocks.size()));
    double n = 0, sum = 0, squares = 0;
    for (const Block& b : blocks) n += b.days, sum += b.precipitation, squares += b.precipitationSquares;
    u.wetDays[k] = length * binomial(wet, days);
    u.pww[k] = binomial(wetToWet, fromWet);
    u.precipitation[k] = n > 0 ? length * std::sqrt(std::max(0.0, squares / n - (sum / n) * (sum / n)) / n) : 0.0;
    u.tmx[k] = u.tmn[k] = u.sdmx[k] = u.sdmn[k] = 1.0 / rootYears;
  }
  return {e, u};
}

}  // namespace

StatisticErrors yearlyErrors(const ObservedSeries& series) { return errorsAndUnits(series).errors; }

std::array<double, 12> moderatedErrors(const std::array<double, 12>& errors, const std::array<double, 12>& units,
                                       const std::array<int, 12>& years, double priorFreedom) {
  double pooled = 0, freedom = 0;
  for (size_t m = 0; m < 12; ++m) {
    if (years[m] < 2 || units[m] <= 0.0) continue;
    const double d = years[m] - 1.0, scaled = errors[m] / units[m];
    pooled += d * scaled * scaled, freedom += d;
  }
  if (freedom <= 0.0) return errors;
  pooled /= freedom;
  std::array<double, 12> out = errors;
  for (size_t m = 0; m < 12; ++m) {
    if (years[m] < 2 || units[m] <= 0.0) continue;
    const double d = years[m] - 1.0, scaled = errors[m] / units[m];
    out[m] = units[m] * std::sqrt((priorFreedom * pooled + d * scaled * scaled) / (priorFreedom + d));
  }
  return out;
}

StatisticErrors observedErrors(const ObservedSeries& series) {
  const auto [raw, units] = errorsAndUnits(series);
  StatisticErrors out = raw;
  out.priorFreedom = kPriorFreedom;
  for (std::array<double, 12> StatisticErrors::*field :
       {&StatisticErrors::wetDays, &StatisticErrors::precipitation, &StatisticErrors::pww, &StatisticErrors::tmx,
        &StatisticErrors::tmn, &StatisticErrors::sdmx, &StatisticErrors::sdmn})
    out.*field = moderatedErrors(raw.*field, units.*field, raw.years, kPriorFreedom);
  return out;
}

std::string formatObservedErrors(const MonthlySummary& o, const StatisticErrors& e) {
  std::string out;
  if (e.priorFreedom > 0.0) {
    char note[240];
    std::snprintf(note, sizeof note,
                  "each month's error from its own years (years - 1 degrees of freedom) pooled with the twelve "
                  "months' as %g more\n(moderated, Smyth 2004; wet days, PW/W and precipitation per "
                  "error of independent days, temperatures in C)\n",
                  e.priorFreedom);
    out += note;
  }
  out +=
      "month  years   wet days      precipitation, mm   PW/W            TMX, C        TMN, C        SDMX, C      SDMN, C\n";
  char line[240];
  auto value = [](const MonthlyField& f, int m) { return static_cast<double>(f[m].value_or(0.0f)); };
  for (int m = 1; m <= 12; ++m) {
    const size_t k = static_cast<size_t>(m - 1);
    std::snprintf(line, sizeof line,
                  "%-5s  %5d  %5.1f +- %4.1f  %6.1f +- %5.1f   %5.3f +- %5.3f  %5.2f +- %4.2f  %5.2f +- %4.2f  "
                  "%4.2f +- %4.2f  %4.2f +- %4.2f\n",
                  monthName(m), e.years[k], value(o.DAYP, m), e.wetDays[k], value(o.PRCP, m), e.precipitation[k],
                  value(o.PWW, m), e.pww[k], value(o.TMX, m), e.tmx[k], value(o.TMN, m), e.tmn[k], value(o.SDMX, m),
                  e.sdmx[k], value(o.SDMN, m), e.sdmn[k]);
    out += line;
  }
  return out;
}

std::array<double, 12> shrunkTowardHarmonics(const std::array<double, 12>& x, const std::array<double, 12>& se,
                                              int harmonics) {
  const std::array<double, 12> smooth = harmonicSmooth(x, harmonics);
  double scatter = 0, noise = 0;
  for (size_t m = 0; m < 12; ++m) scatter += (x[m] - smooth[m]) * (x[m] - smooth[m]), noise += se[m] * se[m];
  const double freedom = 12.0 - 2.0 * harmonics - 1.0;
  const double tau2 = std::max(0.0, scatter / freedom - noise / 12.0);
  std::array<double, 12> out{};
  for (size_t m = 0; m < 12; ++m) {
    const double s2 = se[m] * se[m];
    const double w = tau2 + s2 > 0.0 ? tau2 / (tau2 + s2) : 1.0;
    out[m] = smooth[m] + w * (x[m] - smooth[m]);
  }
  return out;
}

double limitedTranslation(double estimate, double observed, double error, double limit) {
  const double reach = limit * std::fabs(error);
  return std::clamp(estimate, observed - reach, observed + reach);
}

MonthlySummary shrunkTargets(const MonthlySummary& observed, const StatisticErrors& e, int harmonics) {
  MonthlySummary out = observed;
  // A field of a month's length (wet days, totals) is shrunk per day, so
  // that February's shorter month is no departure from the cycle.
  constexpr std::array<double, 12> kLength = {31, 28.25, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  auto shrink = [&](MonthlyField& field, const std::array<double, 12>& errors, bool perDay) {
    std::array<double, 12> x{}, se{};
    for (int m = 1; m <= 12; ++m) {
      if (!field[m]) return;  // a blank month: the field keeps its months
      const size_t k = static_cast<size_t>(m - 1);
      const double scale = perDay ? kLength[k] : 1.0;
      x[k] = static_cast<double>(*field[m]) / scale, se[k] = errors[k] / scale;
    }
    const std::array<double, 12> y = shrunkTowardHarmonics(x, se, harmonics);
    // The empirical Bayes estimate is best for the twelve months together,
    // not for each: a month far from the cycle through its neighbours (a
    // real wet June, or four dry Januaries) is taken almost all the way to
    // it, further than its error allows. Limited, it keeps as much of its
    // departure as lies beyond kTranslationLimit errors.
    for (int m = 1; m <= 12; ++m) {
      const size_t k = static_cast<size_t>(m - 1);
      const double limited = limitedTranslation(y[k], x[k], se[k], kTranslationLimit);
      field[m] = static_cast<float>(limited * (perDay ? kLength[k] : 1.0));
    }
  };
  shrink(out.DAYP, e.wetDays, true);
  // The monthly totals keep their observed values: shrinking them moved the
  // low-frequency fit of the amounts' factor past the year-to-year SD it is
  // fitted to, and the amounts are the fitted rainfall model's to smooth.
  shrink(out.PWW, e.pww, false);
  shrink(out.TMX, e.tmx, false);
  shrink(out.TMN, e.tmn, false);
  shrink(out.SDMX, e.sdmx, false);
  shrink(out.SDMN, e.sdmn, false);
  for (int m = 1; m <= 12; ++m) {
    if (!out.DAYP[m] || !out.PWW[m]) continue;
    const float f = std::clamp(*out.DAYP[m] / static_cast<float>(kLength[static_cast<size_t>(m - 1)]), 0.0f, 0.99f);
    out.PWW[m] = std::clamp(*out.PWW[m], 0.0f, 0.999f);
    out.PWD[m] = std::clamp(f * (1.0f - *out.PWW[m]) / (1.0f - f), 0.0f, 0.999f);
  }
  return out;
}

StatisticErrors calibrationAllowance(const MonthlySummary& observed, const MonthlySummary& targets,
                                     const StatisticErrors& errors) {
  StatisticErrors out = errors;
  auto allow = [&](MonthlyField MonthlySummary::*field, std::array<double, 12> StatisticErrors::*error) {
    for (int m = 1; m <= 12; ++m) {
      const size_t k = static_cast<size_t>(m - 1);
      double moved = 0.0;
      if ((observed.*field)[m] && (targets.*field)[m])
        moved = std::fabs(static_cast<double>(*(targets.*field)[m]) - static_cast<double>(*(observed.*field)[m]));
      (out.*error)[k] = std::max(0.0, kTranslationLimit * (errors.*error)[k] - moved);
    }
  };
  allow(&MonthlySummary::DAYP, &StatisticErrors::wetDays);
  allow(&MonthlySummary::PRCP, &StatisticErrors::precipitation);
  allow(&MonthlySummary::PWW, &StatisticErrors::pww);
  allow(&MonthlySummary::TMX, &StatisticErrors::tmx);
  allow(&MonthlySummary::TMN, &StatisticErrors::tmn);
  allow(&MonthlySummary::SDMX, &StatisticErrors::sdmx);
  allow(&MonthlySummary::SDMN, &StatisticErrors::sdmn);
  return out;
}

}  // namespace kova::stats
