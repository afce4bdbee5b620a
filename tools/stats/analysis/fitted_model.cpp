/*
 * Fits a station's monthly temperature and radiation moments, for wet and dry days apart, and the
 * seasonal correlations of what remains, then writes them as a station model file. fitStationModel
 * works in a fixed order: moments first, then each day's residual from the interpolated moments,
 * then the mean residual left in each month and state, and last the correlations, since each stage
 * uses the one before. calibratedModel carries a calibration's monthly changes over to a fitted
 * model. Values are rounded to the decimals the file shows, so that the residuals are taken from
 * the same moments that are written.
 */
#include "tools/stats/analysis/fitted_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "generator/daily_loop.h"
#include "generator/fitted_temperatures.h"
#include "inputs/station_model_file.h"
#include "records/calendar.h"
#include "records/residual_dependence.h"
#include "textio/stop.h"
#include "tools/stats/analysis/monthly_summary.h"

namespace kova::stats {

namespace {

constexpr int kMinimumDays = 3;  // of a month and state, for its own moments
constexpr const char* kSeasonNames[kModelSeasons] = {"DJF", "MAM", "JJA", "SON"};

// Running count, sum and sum of squares. mean() needs at least one value, which callers check;
// variance() gives 0 below two.
struct Sums {
  double n = 0, s = 0, ss = 0;
  void add(double x) { n += 1, s += x, ss += x * x; }
  double mean() const { return s / n; }
  double variance() const { return n > 1 ? (ss - s * s / n) / (n - 1) : 0.0; }
};

// Reads the precipitation without checking it, so callers first make sure that the day has one.
bool isWet(const ObservedDay& d) { return *d.precipitation >= kWetDayThreshold; }
bool usable(const ObservedDay& d) { return d.precipitation && d.tmax && d.tmin; }

// The day's interpolation between two months, as the generator makes it.
InterpolationWeight weightOf(const Date& date) {
  const int leapFree = leapFreeOf(date.year, 0);
  int search = 1;
  return interpolationWeightOf(dayOfYearOf(date.month, date.day, leapFree), 366 - leapFree, leapFree, search);
}

// The two weights add up to 30. With a weight of 20, a month at 10 and the other at 13 give (10 *
// 20 + 13 * 10) / 30 = 11.
double blend(const MonthlyValues& x, const InterpolationWeight& w) {
  const float a = static_cast<float>(w.weight), b = static_cast<float>(30 - w.weight);
  return double((x[w.month] * a + x[w.other] * b) / 30.0f);
}

// One monthly value of a state and of all days, with the days behind it.
struct MonthValue {
  double state = 0, all = 0;
  double n = 0;
};

// A monthly row: months with too few days of the state take the all-days
// value of the month shifted by the year's mean difference of the state.
MonthlyValues rowOf(const std::array<MonthValue, 12>& v, bool deviation, bool smooth) {
  // The shift is averaged over the months with enough days of the state. If the state runs 2 below
  // the all-days mean there, a month with a single such day and an all-days mean of 30 takes 28.
  double shift = 0;
  int counted = 0;
  for (const MonthValue& m : v)
    if (m.n >= kMinimumDays) shift += m.state - m.all, ++counted;
  // When no month has enough days, the shift is 0 and the row is simply the all-days values.
  shift = counted > 0 ? shift / counted : 0.0;
  std::array<double, 12> row{};
  for (size_t m = 0; m < 12; ++m) row[m] = v[m].n >= kMinimumDays ? v[m].state : v[m].all + shift;
  // Smoothing comes after the gaps are filled, because the harmonics need all twelve months.
  if (smooth) row = harmonicSmooth(row, kHarmonics);
  MonthlyValues out;
  for (int m = 1; m <= 12; ++m) {
    // The residuals are divided by these deviations later, and smoothing can bring a small one to
    // zero or below, hence the floor of 0.05.
    const double x = deviation ? std::max(row[static_cast<size_t>(m - 1)], 0.05) : row[static_cast<size_t>(m - 1)];
    out[m] = static_cast<float>(std::round(x * 1000.0) / 1000.0);
  }
  return out;
}

struct DayMoments {
  double mean, sd;
};
DayMoments momentsAt(const WetDryMoments& m, bool wet, const InterpolationWeight& w) {
  return wet ? DayMoments{blend(m.wetMean, w), blend(m.wetStdDev, w)}
             : DayMoments{blend(m.dryMean, w), blend(m.dryStdDev, w)};
}

// Means of each month and state, then the deviations around the day's
// interpolated mean (root mean square, the mean being given).
WetDryMoments fitMoments(const ObservedSeries& series, MaybeFloat ObservedDay::*field, bool smooth,
                         double scale) {
  // Two passes over the days, because the deviations are taken around the interpolated daily mean,
  // which needs the finished rows of means. Interpolating takes the seasonal drift within a month
  // out of the deviation.
  std::array<Sums, 12> wet, dry, all;
  for (const ObservedDay& d : series.days) {
    // A day needs precipitation and this one variable only, so a day without Tmin still counts for
    // Tmax.
    if (!d.precipitation || !(d.*field)) continue;
    const double x = double(*(d.*field)) * scale;
    (isWet(d) ? wet : dry)[static_cast<size_t>(d.date.month - 1)].add(x);
    all[static_cast<size_t>(d.date.month - 1)].add(x);
  }
  auto means = [&](const std::array<Sums, 12>& state) {
    std::array<MonthValue, 12> v{};
    for (size_t m = 0; m < 12; ++m)
      v[m] = {state[m].n > 0 ? state[m].mean() : 0.0, all[m].n > 0 ? all[m].mean() : 0.0, state[m].n};
    return v;
  };
  WetDryMoments m;
  m.wetMean = rowOf(means(wet), false, smooth);
  m.dryMean = rowOf(means(dry), false, smooth);
  std::array<Sums, 12> wetDev, dryDev, allDev;  // n and the sum of squares only
  for (const ObservedDay& d : series.days) {
    if (!d.precipitation || !(d.*field)) continue;
    const double x = double(*(d.*field)) * scale - momentsAt(m, isWet(d), weightOf(d.date)).mean;
    const size_t month = static_cast<size_t>(d.date.month - 1);
    // Only n and ss are filled here, so mean() and variance() have no meaning for these sums. The
    // mean was given beforehand, hence the plain divisor n further down.
    for (Sums* s : {&(isWet(d) ? wetDev : dryDev)[month], &allDev[month]}) s->n += 1, s->ss += x * x;
  }
  auto deviations = [&](const std::array<Sums, 12>& state) {
    std::array<MonthValue, 12> v{};
    for (size_t m = 0; m < 12; ++m)
      v[m] = {state[m].n > 0 ? std::sqrt(state[m].ss / state[m].n) : 0.0,
              allDev[m].n > 0 ? std::sqrt(allDev[m].ss / allDev[m].n) : 0.0, state[m].n};
    return v;
  };
  m.wetStdDev = rowOf(deviations(wetDev), true, smooth);
  m.dryStdDev = rowOf(deviations(dryDev), true, smooth);
  return m;
}

// Four decimals, as formatStationModelFile prints them.
ResidualMatrix toMatrix(const double (&m)[3][3]) {
  ResidualMatrix r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = static_cast<float>(std::round(m[i][j] * 10000.0) / 10000.0);
  return r;
}

}  // namespace

// Keeps the mean and the first harmonics of the twelve values. The factor 2/12 holds for harmonics
// 1 to 5. The result can leave the range of the input: 12 in the first month and 0 elsewhere
// gives, with two harmonics, 5 in the first month and -1 in the fourth, which is why callers set
// floors.
std::array<double, 12> harmonicSmooth(const std::array<double, 12>& values, int harmonics) {
  std::array<double, 12> out{};
  double mean = 0;
  for (double v : values) mean += v;
  mean /= 12.0;
  out.fill(mean);
  for (int k = 1; k <= harmonics; ++k) {
    double a = 0, b = 0;
    for (int m = 0; m < 12; ++m) {
      const double angle = 2.0 * std::numbers::pi * k * m / 12.0;
      a += values[m] * std::cos(angle), b += values[m] * std::sin(angle);
    }
    a *= 2.0 / 12.0, b *= 2.0 / 12.0;
    for (int m = 0; m < 12; ++m) {
      const double angle = 2.0 * std::numbers::pi * k * m / 12.0;
      out[m] += a * std::cos(angle) + b * std::sin(angle);
    }
  }
  return out;
}

// Derives the correlations that the generic matrices A and B produce in the long run. The lag-0
// covariance M satisfies M = A M A' + B B', and the lag-1 covariance is A M. In one dimension, A =
// 0.5 and B B' = 0.75 give M = 1 and a lag-1 correlation of 0.5.
ResidualCorrelations genericCorrelations() {
  const ResidualMatrix& A = FittedTemperatures::kGenericA;
  const ResidualMatrix& B = FittedTemperatures::kGenericB;
  double m0[3][3] = {}, bb[3][3] = {};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) bb[i][j] += double(B[i][k]) * double(B[j][k]);
  // Fixed-point iteration from zero: in that same example M goes 0.75, 0.9375, and on towards 1.
  for (int iteration = 0; iteration < 500; ++iteration) {
    double next[3][3] = {};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        double v = bb[i][j];
        for (int k = 0; k < 3; ++k)
          for (int l = 0; l < 3; ++l) v += double(A[i][k]) * m0[k][l] * double(A[j][l]);
        next[i][j] = v;
      }
    // Copied only when the whole matrix is done, so that every element of a step is computed from
    // the previous step.
    std::copy(&next[0][0], &next[0][0] + 9, &m0[0][0]);
  }
  double c0[3][3], c1[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double am = 0;
      for (int k = 0; k < 3; ++k) am += double(A[i][k]) * m0[k][j];
      // Dividing by both standard deviations turns covariances into correlations, and the lag-0
      // diagonal into 1.
      const double scale = std::sqrt(m0[i][i] * m0[j][j]);
      c0[i][j] = m0[i][j] / scale;
      c1[i][j] = am / scale;
    }
  return {toMatrix(c0), toMatrix(c1)};
}

// Throws Stop for too few usable days, or for too few consecutive pairs in a season. Otherwise
// Tmax, Tmin and the correlations are set, and radiation only when the series has it.
StationModelFit fitStationModel(const ObservedSeries& series) {
  StationModelFit fit;
  long usableDays = 0;
  Date first{}, last{};
  for (const ObservedDay& d : series.days) {
    if (!usable(d)) continue;
    if (usableDays == 0) first = d.date;
    last = d.date;
    ++usableDays;
    (isWet(d) ? fit.wetDays : fit.dryDays)[static_cast<size_t>(d.date.month - 1)]++;
  }
  // The days are counted, not checked for being consecutive.
  if (usableDays < 365)
    throw Stop(ExitStatus::kBadInput,
               series.source + ": " + std::to_string(usableDays) +
                   " days with precipitation and both temperatures; the fitted model needs a year at least");
  // The span from first to last usable day in whole calendar months, both end months included:
  // March 2001 to February 2004 is 3 - 1/12 + 1/12 = 3 years. Gaps inside are not subtracted.
  fit.years = (last.year - first.year) + (last.month - first.month) / 12.0 + 1.0 / 12.0;
  fit.smoothed = fit.years < kLongRecordYears;
  if (fit.smoothed)
    fit.notes.push_back("record of " + std::to_string(static_cast<int>(std::round(fit.years))) +
                        " years, below 10: every monthly row is its mean and first 2 annual harmonics");

  // Standard errors of the unsmoothed monthly means.
  std::array<Sums, 12> xw, xd, nw, nd;
  for (const ObservedDay& d : series.days) {
    if (!usable(d)) continue;
    const size_t m = static_cast<size_t>(d.date.month - 1);
    (isWet(d) ? xw : xd)[m].add(double(*d.tmax));
    (isWet(d) ? nw : nd)[m].add(double(*d.tmin));
  }
  for (size_t m = 0; m < 12; ++m) {
    // Standard deviation over the root of n, as for independent days: 4 degrees over 100 days give
    // 0.4.
    auto se = [](const Sums& s) { return s.n > 1 ? std::sqrt(s.variance() / s.n) : 0.0; };
    fit.tmaxWetMeanError[m] = se(xw[m]), fit.tmaxDryMeanError[m] = se(xd[m]);
    fit.tminWetMeanError[m] = se(nw[m]), fit.tminDryMeanError[m] = se(nd[m]);
  }

  fit.model.tmax = fitMoments(series, &ObservedDay::tmax, fit.smoothed, 1.0);
  fit.model.tmin = fitMoments(series, &ObservedDay::tmin, fit.smoothed, 1.0);
  // Keep Tmin's mean below Tmax's, as the file requires.
  for (int m = 1; m <= 12; ++m) {
    // Tmax and Tmin are smoothed and filled separately, so their rows can cross even where the
    // daily values do not.
    fit.model.tmin->wetMean[m] = std::min(fit.model.tmin->wetMean[m], fit.model.tmax->wetMean[m]);
    fit.model.tmin->dryMean[m] = std::min(fit.model.tmin->dryMean[m], fit.model.tmax->dryMean[m]);
  }
  double radiationScale = 1.0;
  if (series.hasRadiation) {
    double largest = 0;
    std::array<Sums, 12> r;
    for (const ObservedDay& d : series.days)
      if (d.radiation) r[static_cast<size_t>(d.date.month - 1)].add(double(*d.radiation));
    for (const Sums& s : r)
      if (s.n > 0) largest = std::max(largest, s.mean());
    // The largest monthly mean decides for the whole series, so a dark winter month below 100 does
    // not change the unit. A mean of 500 becomes 20.92 MJ m-2.
    radiationScale = largest > 100.0 ? 0.04184 : 1.0;  // langleys, as kova reads the statistics file
    fit.model.radiation = fitMoments(series, &ObservedDay::radiation, fit.smoothed, radiationScale);
    for (int m = 1; m <= 12; ++m) {
      // Smoothing can take the radiation of a dark month below zero.
      fit.model.radiation->wetMean[m] = std::max(fit.model.radiation->wetMean[m], 0.0f);
      fit.model.radiation->dryMean[m] = std::max(fit.model.radiation->dryMean[m], 0.0f);
    }
  }

  // The residuals, then their correlations by season. The generator draws
  // its residuals independently of the wet/dry sequence, so in generated
  // weather the day-to-day covariance of a variable is that of its state
  // means plus sd(t) sd(t-1) times the residuals' lag-1 correlation. In
  // observed weather the residuals also depend on the neighbouring days'
  // states (the dry day after rain is cooler than other dry days), and that
  // part of the persistence would be lost if the lag-1 matrix were the plain
  // correlation of the standardized residuals. So the lag-1 matrix is the
  // moment estimator of what the generator needs: the observed lag-1
  // covariance less the part the state means make of it, over the mean
  // product of the deviations the generator multiplies by.
  struct Residual {
    Date date;
    bool ok = false, hasRadiation = false, wet = false;
    std::array<double, 3> e{}, sd{}, wetMean{}, dryMean{};  // e = x - the state's mean
    std::array<double, 3> shift{};  // the state's mean - the month's mean of both states
  };
  const int variables = fit.model.radiation ? 3 : 2;
  std::vector<Residual> residuals;
  residuals.reserve(series.days.size());
  // Each month and state's mean residual: what the smoothed means leave,
  // which the generator does not make and calendar-month anomalies take out.
  std::array<std::array<std::array<Sums, 2>, 12>, 3> bias{};
  // One entry for every day, unusable ones included with ok false, so that the entry before is
  // always the previous day of the series.
  for (const ObservedDay& d : series.days) {
    Residual r;
    r.date = d.date;
    if (usable(d)) {
      const InterpolationWeight w = weightOf(d.date);
      r.wet = isWet(d);
      const size_t m = static_cast<size_t>(d.date.month - 1);
      auto set = [&](size_t i, const WetDryMoments& moments, double x) {
        const DayMoments own = momentsAt(moments, r.wet, w);
        r.e[i] = x - own.mean;
        r.sd[i] = own.sd;
        r.wetMean[i] = momentsAt(moments, true, w).mean;
        r.dryMean[i] = momentsAt(moments, false, w).mean;
        bias[i][m][r.wet ? 1 : 0].add(r.e[i]);
      };
      set(0, *fit.model.tmax, double(*d.tmax));
      set(1, *fit.model.tmin, double(*d.tmin));
      r.ok = true;
      if (fit.model.radiation && d.radiation) {
        set(2, *fit.model.radiation, double(*d.radiation) * radiationScale);
        r.hasRadiation = true;
      }
    }
    residuals.push_back(r);
  }
  // A separate pass, as the mean residual of a month and state is known only once every day has
  // been added.
  for (Residual& r : residuals) {
    if (!r.ok) continue;
    const size_t m = static_cast<size_t>(r.date.month - 1);
    // The share of wet days in the month. The divisor is at least 1, because this day itself was
    // counted among them.
    const double pw = double(fit.wetDays[m]) / double(fit.wetDays[m] + fit.dryDays[m]);
    for (size_t i = 0; i < static_cast<size_t>(r.hasRadiation ? 3 : 2); ++i) {
      auto meanBias = [&](int state) { return bias[i][m][state].n > 0 ? bias[i][m][state].mean() : 0.0; };
      const double wetMean = r.wetMean[i] + meanBias(1), dryMean = r.dryMean[i] + meanBias(0);
      r.e[i] -= meanBias(r.wet ? 1 : 0);
      // With a wet mean of 20, a dry mean of 24 and a quarter of the days wet, the month's mean is
      // 23, so the shift is -3 on a wet day and +1 on a dry one.
      r.shift[i] = (r.wet ? wetMean : dryMean) - (pw * wetMean + (1 - pw) * dryMean);
    }
  }
  const ResidualCorrelations generic = genericCorrelations();
  std::array<ResidualCorrelations, kModelSeasons> seasons{};
  for (int s = 0; s < kModelSeasons; ++s) {
    double s0[3][3] = {}, s1[3][3] = {}, d1[3][3] = {}, n1 = 0;
    double sq0[3] = {};
    for (size_t t = 0; t < residuals.size(); ++t) {
      const Residual& r = residuals[t];
      // A pair belongs to the season of its later day: 30 November with 1 December counts in DJF.
      // When radiation is fitted, days without it are left out altogether, so that every element
      // of a matrix rests on the same days.
      if (!r.ok || seasonOfCalendarMonth(r.date.month) != s || (variables == 3 && !r.hasRadiation)) continue;
      std::array<double, 3> z{};
      for (size_t i = 0; i < 3; ++i) z[i] = r.e[i] / r.sd[i];
      for (size_t i = 0; i < static_cast<size_t>(variables); ++i) {
        sq0[i] += z[i] * z[i];
        for (size_t j = 0; j < static_cast<size_t>(variables); ++j) s0[i][j] += z[i] * z[j];
      }
      // The lag-0 sums are already taken, so a day after a gap still counts there and is left out
      // of lag 1 only.
      if (t == 0) continue;
      const Residual& p = residuals[t - 1];
      // Neighbours in the series may be apart in time, so the dates themselves have to be
      // consecutive.
      if (!p.ok || nextDate(p.date) != r.date || (variables == 3 && !p.hasRadiation)) continue;
      n1 += 1;
      for (size_t i = 0; i < static_cast<size_t>(variables); ++i)
        for (size_t j = 0; j < static_cast<size_t>(variables); ++j) {
          // This is the product (e + shift) today times (e + shift) yesterday without its
          // shift-by-shift term, the part that the state means account for. Row i is today and
          // column j yesterday.
          s1[i][j] += r.e[i] * p.e[j] + r.shift[i] * p.e[j] + r.e[i] * p.shift[j];
          d1[i][j] += r.sd[i] * p.sd[j];
        }
    }
    if (n1 < 30)
      throw Stop(ExitStatus::kBadInput, series.source + ": fewer than 30 pairs of consecutive days in " +
                                            kSeasonNames[s] + "; the fitted model needs more of every season");
    double c0[3][3], c1[3][3];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        // Without radiation the third row and column come from the generic correlations, so the
        // matrices are 3 by 3 either way.
        if (i < variables && j < variables) {
          c0[i][j] = i == j ? 1.0 : s0[i][j] / std::sqrt(sq0[i] * sq0[j]);
          // Unlike a plain correlation, this ratio is not bound to lie within -1 and 1, so it is
          // clamped.
          c1[i][j] = std::clamp(s1[i][j] / d1[i][j], -0.99, 0.99);
        } else {
          c0[i][j] = double(generic.lag0[i][j]);
          c1[i][j] = double(generic.lag1[i][j]);
        }
      }
    seasons[static_cast<size_t>(s)] = {toMatrix(c0), toMatrix(c1)};
    // Keep the written lag-0 matrix exactly symmetric.
    ResidualMatrix& m0 = seasons[static_cast<size_t>(s)].lag0;
    for (int i = 0; i < 3; ++i)
      for (int j = i + 1; j < 3; ++j) m0[j][i] = m0[i][j];
  }
  fit.model.correlations = seasons;
  // Done last, as the check needs the complete model; what it reports goes into the file's notes.
  for (const StationModelNotes::Repair& repair : correlationRepairs(fit.model)) fit.notes.push_back(repair.what);
  return fit;
}

// Works on a copy of the fitted model. Months where either summary lacks a value keep what they
// had.
StationModel calibratedModel(const StationModel& fitted, const MonthlySummary& observed,
                             const MonthlySummary& calibrated) {
  StationModel model = fitted;
  auto carry = [&](WetDryMoments& m, const MonthlyField& obsMean, const MonthlyField& calMean,
                   const MonthlyField& obsSd, const MonthlyField& calSd) {
    for (int month = 1; month <= 12; ++month) {
      if (obsMean[month] && calMean[month]) {
        // The same shift goes to the wet and the dry mean, which keeps their difference: observed
        // 20 and calibrated 21.5 add 1.5 to both.
        const float shift = *calMean[month] - *obsMean[month];
        m.wetMean[month] = m.wetMean[month] + shift;
        m.dryMean[month] = m.dryMean[month] + shift;
      }
      if (obsSd[month] && calSd[month] && *obsSd[month] > 0.0f) {
        // Deviations are scaled, not shifted: 4.4 against 4.0 multiplies both by 1.1. The floor is
        // the one rowOf sets.
        const float ratio = *calSd[month] / *obsSd[month];
        m.wetStdDev[month] = std::max(0.05f, m.wetStdDev[month] * ratio);
        m.dryStdDev[month] = std::max(0.05f, m.dryStdDev[month] * ratio);
      }
    }
  };
  if (model.tmax) carry(*model.tmax, observed.TMX, calibrated.TMX, observed.SDMX, calibrated.SDMX);
  if (model.tmin) carry(*model.tmin, observed.TMN, calibrated.TMN, observed.SDMN, calibrated.SDMN);
  if (model.tmax && model.tmin)
    for (int month = 1; month <= 12; ++month) {
      // The two variables were shifted independently, so the order of their means has to be
      // restored.
      model.tmin->wetMean[month] = std::min(model.tmin->wetMean[month], model.tmax->wetMean[month]);
      model.tmin->dryMean[month] = std::min(model.tmin->dryMean[month], model.tmax->dryMean[month]);
    }
  return model;
}

// The summary is taken by value, so the caller's copy stays as it was; all but the four
// temperature rows is passed through unchanged.
MonthlySummary withObservedTemperatures(MonthlySummary statistics, const MonthlySummary& observed) {
  statistics.TMX = observed.TMX, statistics.TMN = observed.TMN;
  statistics.SDMX = observed.SDMX, statistics.SDMN = observed.SDMN;
  return statistics;
}

// Needs a model with Tmax, Tmin and correlations, which are read without a check; fitStationModel
// sets all three. Radiation and low-frequency rows are written only when present.
std::string formatStationModelFile(const StationModelFit& fit, const std::string& stationName) {
  std::string t = std::string(kStationModelHeader) + "\n";
  t += "# " + stationName + "\n";
  char line[256];
  std::snprintf(line, sizeof line, "# fitted by kova-stats init --model fitted from %.1f years; wet day >= 0.1 mm\n",
                fit.years);
  t += line;
  for (const std::string& note : fit.notes) t += "# " + note + "\n";
  t += "# days used (wet/dry) by month:";
  for (size_t m = 0; m < 12; ++m) t += " " + std::to_string(fit.wetDays[m]) + "/" + std::to_string(fit.dryDays[m]);
  t += "\n";
  // Appends a key and twelve values, January first, with the three decimals rowOf rounds to.
  auto row = [&](const char* key, const MonthlyValues& v) {
    t += key;
    for (int m = 1; m <= 12; ++m) {
      std::snprintf(line, sizeof line, " %.3f", static_cast<double>(v[m]));
      t += line;
    }
    t += "\n";
  };
  auto group = [&](const char* mean, const char* sd, const WetDryMoments& m) {
    row((std::string(mean) + "-WET").c_str(), m.wetMean);
    row((std::string(mean) + "-DRY").c_str(), m.dryMean);
    row((std::string(sd) + "-WET").c_str(), m.wetStdDev);
    row((std::string(sd) + "-DRY").c_str(), m.dryStdDev);
  };
  group("TMAX", "SDMX", *fit.model.tmax);
  group("TMIN", "SDMN", *fit.model.tmin);
  if (fit.model.radiation) group("RAD", "SDRAD", *fit.model.radiation);
  // fitStationModel does not fill this in, so the rows appear only when a caller has added them to
  // the model.
  if (fit.model.lowFrequency) {
    const LowFrequency& lf = *fit.model.lowFrequency;
    t += "# low-frequency variability: monthly AR(1) of Tmax, Tmin (C) and the wet-day amounts' factor\n";
    std::snprintf(line, sizeof line, "LOWFREQ-AR1 %.4f %.4f %.4f\n", static_cast<double>(lf.persistence[0]),
                  static_cast<double>(lf.persistence[1]), static_cast<double>(lf.persistence[2]));
    t += line;
    const char* keys[3] = {"LOWFREQ-TMAX", "LOWFREQ-TMIN", "LOWFREQ-PRCP"};
    for (size_t k = 0; k < 3; ++k) row(keys[k], lf.stdDev[k]);
  }
  t += "# residual correlations of Tmax, Tmin, radiation by season; LAG1 row i column j: i today, j yesterday\n";
  for (int s = 0; s < kModelSeasons; ++s) {
    const ResidualCorrelations& c = (*fit.model.correlations)[static_cast<size_t>(s)];
    // Each season gives a LAG0 line and then a LAG1 line, nine numbers row by row, with an extra
    // space before each row of three.
    for (const auto& [key, m] : {std::pair<const char*, const ResidualMatrix*>{"LAG0", &c.lag0}, {"LAG1", &c.lag1}}) {
      t += std::string(key) + " " + kSeasonNames[s];
      for (int i = 0; i < 3; ++i) {
        t += " ";
        for (int j = 0; j < 3; ++j) {
          std::snprintf(line, sizeof line, " %.4f", static_cast<double>((*m)[i][j]));
          t += line;
        }
      }
      t += "\n";
    }
  }
  return t;
}

}  // namespace kova::stats
