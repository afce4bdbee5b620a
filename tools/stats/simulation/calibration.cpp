/*
 * Fits the monthly statistics by feedback: calibrateStatistics simulates the current set,
 * summarizes the days it gets back, compares them with the observations and lets Updater correct
 * each month by the miss. Steps are full at first and half-sized later. If the tolerances are not
 * met by the last iteration, the latest iterates are averaged, simulated once more and judged
 * against sampling noise instead. Updater keeps state between calls: the flags of its last step
 * tell the noise test which months' PW/W to leave out. The remaining functions build the
 * comparison tables and the standard errors of an observed record.
 */
#include "tools/stats/simulation/calibration.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "records/calendar.h"

namespace kova::stats {

namespace {

// Months are indexed from 1 to 12 in a MonthlyField, while the std::array values here use month -
// 1.
bool both(const MonthlyField& a, const MonthlyField& b, int m) { return a[m].has_value() && b[m].has_value(); }

// Signed relative miss: 4.2 generated against 4.0 observed gives 0.05. An observed value of zero
// gives 0, so a month observed as fully dry adds no relative residual and cannot hold up
// convergence.
double relative(double generated, double observed) {
  return observed > 0.0 ? (generated - observed) / observed : 0.0;
}

// How far from convergence a set of residuals is: 1 at the tolerances.
double score(const ResidualSummary& r, const CalibrationOptions& o) {
  // Each residual is divided by its own tolerance, so the worst quantity alone decides. With the
  // default tolerances a wet-day miss of 2% scores 0.02 / 0.01 = 2, even if everything else is
  // exact.
  return std::max({r.wetDays / o.relativeTolerance, r.precipitation / o.relativeTolerance,
                   r.pww / o.probabilityTolerance, r.temperature / o.temperatureTolerance});
}

// The wet days of month m that kova takes from PW/D and PW/W (February
// counts 29 days there).
float chainWetDays(float pwd, float pww, int m) {
  // The long-run wet fraction of a two-state chain is p / (1 - q + p). With PW/D 0.2 and PW/W 0.6
  // it is 0.2 / 0.6, about 10.3 wet days in a 31-day month. PW/W must stay below 1 for the divisor
  // to hold when PW/D is near zero.
  return static_cast<float>(kMonthLength(m)) * pwd / ((1.0f - pww) + pwd);
}

// Turns the miss of one simulation into the next set of statistics. It borrows the observations,
// options and result by reference, so all three must outlive it.
class Updater {
 public:
  Updater(const MonthlySummary& observed, const CalibrationOptions& options, CalibrationResult& result)
      : obs_(observed), options_(options), result_(result) {}

  // One step from `current`, whose simulation gave `generated`.
  MonthlySummary step(const MonthlySummary& current, const MonthlySummary& generated, double gain) {
    // Kept as a member because scaled, shifted and updateOccurrence all read it. It must be above
    // zero, since the PW/D step divides by it.
    gain_ = gain;
    // Starting from a copy means that a month lacking a value needed for an update keeps its
    // current one.
    MonthlySummary next = current;
    for (int m = 1; m <= 12; ++m) {
      // Occurrence goes first, because the SDRF update below reads the new DAYP; PRCP is likewise
      // updated before SDRF.
      updateOccurrence(next, current, generated, m);
      if (both(obs_.PRCP, generated.PRCP, m) && current.PRCP[m] && *generated.PRCP[m] > 0.0f)
        next.PRCP[m] = scaled(*current.PRCP[m], *obs_.PRCP[m] / *generated.PRCP[m]);
      // SDRF keeps the observed ratio of deviation to mean wet-day amount, so
      // the share of draws below the wet-day threshold stays as it is.
      if (obs_.SDRF[m] && obs_.PRCP[m] && obs_.DAYP[m] && *obs_.PRCP[m] > 0.0f && next.PRCP[m] && next.DAYP[m]) {
        // The mean wet-day amount is the monthly total over the wet days: 60 mm on 10 days is 6
        // mm.
        const double observedMean = static_cast<double>(*obs_.PRCP[m] / *obs_.DAYP[m]);
        // The added 0.01 keeps the divisor above zero when the next wet days are zero.
        const double modelMean = static_cast<double>(*next.PRCP[m] / (*next.DAYP[m] + 0.01f));
        // Built from the observed SDRF, not the current one, so nothing accumulates over the
        // iterations. With an observed SDRF of 8, an observed mean of 6 and a model mean of 7.5,
        // the result is 10. The gain acts only through PRCP and DAYP.
        next.SDRF[m] = static_cast<float>(static_cast<double>(*obs_.SDRF[m]) * (modelMean / observedMean));
      }
      // Temperature means are corrected by a difference, since a ratio has no meaning for Celsius
      // values that can be zero or negative.
      if (both(obs_.TMX, generated.TMX, m) && current.TMX[m])
        next.TMX[m] = shifted(*current.TMX[m], *obs_.TMX[m] - *generated.TMX[m]);
      if (both(obs_.TMN, generated.TMN, m) && current.TMN[m])
        next.TMN[m] = shifted(*current.TMN[m], *obs_.TMN[m] - *generated.TMN[m]);
      // Deviations are not negative, so they take a ratio like precipitation does. A generated
      // deviation of zero would divide by zero, so that month keeps its current value.
      if (both(obs_.SDMX, generated.SDMX, m) && current.SDMX[m] && *generated.SDMX[m] > 0.0f)
        next.SDMX[m] = scaled(*current.SDMX[m], *obs_.SDMX[m] / *generated.SDMX[m]);
      if (both(obs_.SDMN, generated.SDMN, m) && current.SDMN[m] && *generated.SDMN[m] > 0.0f)
        next.SDMN[m] = scaled(*current.SDMN[m], *obs_.SDMN[m] / *generated.SDMN[m]);
    }
    return next;
  }

 private:
  // x times ratio, or the part `gain` of that step in log space.
  float scaled(float x, float ratio) const {
    // A ratio of 1.44 multiplies x by 1.44 at gain 1 and by 1.2 at gain 0.5. A positive x stays
    // positive for a positive ratio.
    return static_cast<float>(static_cast<double>(x) * std::pow(static_cast<double>(ratio), gain_));
  }
  float shifted(float x, float difference) const {
    return static_cast<float>(static_cast<double>(x) + gain_ * static_cast<double>(difference));
  }

  // Moves PW/W towards the observed value first, then solves for the PW/D that gives the observed
  // wet days with that PW/W, and last derives DAYP from the pair. The two probabilities have to be
  // solved together because both change the wet days.
  void updateOccurrence(MonthlySummary& next, const MonthlySummary& current, const MonthlySummary& gen, int m) {
    // A blank in any of these leaves the month's PW/W, PW/D and DAYP as they are in the current
    // statistics.
    if (!obs_.PWW[m] || !obs_.DAYP[m] || !gen.PWW[m] || !gen.PWD[m] || !gen.DAYP[m] || !current.PWW[m] ||
        !current.PWD[m])
      return;
    const double q = static_cast<double>(*current.PWW[m]), p = static_cast<double>(*current.PWD[m]);
    // The floors keep the logarithms and divisions finite when a simulated month has hardly any
    // wet days.
    const double gq = std::max(1e-4, static_cast<double>(*gen.PWW[m]));
    const double gp = std::max(1e-4, static_cast<double>(*gen.PWD[m]));
    const double gw = std::max(1e-3, static_cast<double>(*gen.DAYP[m]));
    // With February at 29 days this gives 28.25, close to its average length over the leap-year
    // cycle, which suits wet days averaged over many years.
    const double length = static_cast<double>(kMonthLength(m)) - (m == 2 ? 0.75 : 0.0);
    // Capped because the PW/D step divides by one minus this fraction; the divisor therefore stays
    // at 0.1 or more.
    const double wetFraction = std::min(0.9, gw / length);
    const double dq = std::log(std::max(1e-4, static_cast<double>(*obs_.PWW[m])) / gq);
    // Newton step on the log of the chain's wet fraction p / (1 - q + p):
    // its sensitivity is 1 - wet fraction to log p and q / (1 - q + p) to log q.
    const double dw = std::log(std::max(1e-3, static_cast<double>(*obs_.DAYP[m])) / gw);
    // Evaluated at the generated probabilities: PW/W 0.6 and PW/D 0.2 give 0.6 / 0.6 = 1, so a 1%
    // rise of PW/W raises the wet days by about 1%.
    const double sq = gq / ((1.0 - gq) + gp);
    const double top = static_cast<double>(options_.largestProbability);
    std::string what;
    // A current and generated PW/W of 0.60 against 0.66 observed moves to 0.66 at gain 1 and to
    // about 0.629 at gain 0.5.
    double newQ = q * std::exp(gain_ * dq);
    if (newQ > top) {
      newQ = top;
      what = "PW/W would pass " + number(top, 3);
    }
    // The step of PW/D that gives the wet days with PW/W moving to qTo (a
    // step already shortened by the gain).
    auto stepP = [&](double qTo) {
      // What PW/W already contributes to the wet days is taken off the wanted change, and PW/D
      // supplies the rest. Dividing by the gain undoes the shortening, as the next line applies it
      // again. Example at gain 1 with the wet days already right: PW/W going from 0.60 to 0.66, sq
      // 1 and wet fraction 1/3 give dp = -0.0953 / 0.667 = -0.143, so PW/D falls from 0.200 to
      // about 0.173.
      const double dp = (dw - sq * std::log(qTo / q) / gain_) / (1.0 - wetFraction);
      // The clamp limits one step to a factor of e, about 2.72 at full gain and 1.65 at half gain,
      // so a poor linear estimate cannot throw PW/D far off. The floor keeps PW/D above zero, as a
      // multiplicative step could never leave zero again.
      return std::max(1e-4, p * std::exp(gain_ * std::clamp(dp, -1.0, 1.0)));
    };
    double newP = stepP(newQ);
    // kova keeps PW/D and PW/W only while PW/W is the larger. The wet days
    // come first: PW/W is raised to stay above PW/D, and PW/D follows the
    // raised PW/W (a few rounds settle the pair).
    constexpr double kMargin = 0.005;
    // For example, PW/W 0.50 with PW/D 0.55 becomes PW/W 0.555; PW/D is then solved again for that
    // value and held at 0.55 or below.
    for (int round = 0; round < 4 && newP > newQ - kMargin; ++round) {
      newQ = std::min(top, newP + kMargin);
      newP = std::min(stepP(newQ), newQ - kMargin);
      // The first reason is kept, so a month that already hit the largest probability still
      // reports that.
      if (what.empty()) what = "PW/W raised to stay above PW/D";
    }
    newP = std::min(newP, newQ - kMargin);
    next.PWW[m] = static_cast<float>(newQ);
    next.PWD[m] = static_cast<float>(newP);
    // Computed from the stored floats, so DAYP agrees with the two probabilities it is written
    // beside.
    next.DAYP[m] = chainWetDays(*next.PWD[m], *next.PWW[m], m);
    // Set or cleared at each update, so a month that is no longer limited has its PW/W tested
    // again by outsideNoise.
    constrained_[static_cast<size_t>(m - 1)] = !what.empty();
    // The loop empties this list before every step, which leaves only the lines of the last one.
    if (!what.empty())
      result_.unreachable.push_back(std::string(monthName(m)) + ": " + what + "; generated wet days " +
                                    number(static_cast<double>(*gen.DAYP[m]), 1) + " against " +
                                    number(static_cast<double>(*obs_.DAYP[m]), 1) + " observed, PW/W " +
                                    number(static_cast<double>(*gen.PWW[m]), 3) + " against " +
                                    number(static_cast<double>(*obs_.PWW[m]), 3));
  }

  static std::string number(double v, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
  }

  const MonthlySummary& obs_;
  const CalibrationOptions& options_;
  CalibrationResult& result_;
  double gain_ = 1.0;

 public:
  // Months whose last update had to leave the observed PW/W.
  std::array<bool, 12> constrained_{};
};

}  // namespace

// Gives twelve rows in month order, whatever is blank. Blank values are entered as 0, so
// `calibrated` is needed to tell a missing value from a true zero.
std::vector<MonthResidual> compareWithObserved(const MonthlySummary& obs, const MonthlySummary& gen) {
  std::vector<MonthResidual> out;
  for (int m = 1; m <= 12; ++m) {
    MonthResidual r;
    r.month = m;
    // Depends on wet days, precipitation and PW/W on both sides; blank temperatures do not clear
    // it.
    r.calibrated = obs.DAYP[m] && obs.PRCP[m] && obs.PWW[m] && gen.DAYP[m] && gen.PRCP[m] && gen.PWW[m];
    auto take = [&](const MonthlyField& o, const MonthlyField& g, double& a, double& b) {
      a = static_cast<double>(o[m].value_or(0.0f));
      b = static_cast<double>(g[m].value_or(0.0f));
    };
    take(obs.DAYP, gen.DAYP, r.observedWetDays, r.generatedWetDays);
    take(obs.PRCP, gen.PRCP, r.observedPrecipitation, r.generatedPrecipitation);
    take(obs.PWW, gen.PWW, r.observedPWW, r.generatedPWW);
    take(obs.TMX, gen.TMX, r.observedTMX, r.generatedTMX);
    take(obs.TMN, gen.TMN, r.observedTMN, r.generatedTMN);
    out.push_back(r);
  }
  return out;
}

// Values blank on either side are skipped. A quantity without any miss keeps residual 0 and month
// 0, so month 0 means that there is none to name.
ResidualSummary largestResiduals(const MonthlySummary& obs, const MonthlySummary& gen) {
  ResidualSummary s;
  auto keep = [](double value, double& largest, int& at, int m) {
    // Strictly greater, so the earliest month is named when two tie.
    if (value > largest) {
      largest = value;
      at = m;
    }
  };
  for (int m = 1; m <= 12; ++m) {
    if (both(obs.DAYP, gen.DAYP, m))
      keep(std::fabs(relative(static_cast<double>(*gen.DAYP[m]), static_cast<double>(*obs.DAYP[m]))), s.wetDays,
           s.wetDaysMonth, m);
    if (both(obs.PRCP, gen.PRCP, m))
      keep(std::fabs(relative(static_cast<double>(*gen.PRCP[m]), static_cast<double>(*obs.PRCP[m]))), s.precipitation,
           s.precipitationMonth, m);
    if (both(obs.PWW, gen.PWW, m))
      keep(static_cast<double>(std::fabs(*gen.PWW[m] - *obs.PWW[m])), s.pww, s.pwwMonth, m);
    // The four temperature fields share one maximum, so the recorded month does not say which of
    // them it came from.
    for (auto field : {&MonthlySummary::TMX, &MonthlySummary::TMN, &MonthlySummary::SDMX, &MonthlySummary::SDMN})
      if (both(obs.*field, gen.*field, m))
        keep(static_cast<double>(std::fabs(*(gen.*field)[m] - *(obs.*field)[m])), s.temperature, s.temperatureMonth, m);
  }
  return s;
}

namespace {

// The mean of several sets of statistics, field by field (a field blank in
// any of them stays as in the first).
MonthlySummary averaged(const std::vector<MonthlySummary>& sets) {
  // Needs at least one set. Whatever is not among the ten fields below is taken from the first set
  // too.
  MonthlySummary out = sets.front();
  for (auto field : {&MonthlySummary::TMX, &MonthlySummary::TMN, &MonthlySummary::SDMX, &MonthlySummary::SDMN,
                     &MonthlySummary::PRCP, &MonthlySummary::SDRF, &MonthlySummary::SKRF, &MonthlySummary::PWD,
                     &MonthlySummary::PWW, &MonthlySummary::DAYP}) {
    for (int m = 1; m <= 12; ++m) {
      double sum = 0.0;
      bool all = true;
      for (const MonthlySummary& s : sets) {
        // Once one set is blank the flag stays false, which also prevents reading an empty
        // optional in the sets after it.
        all = all && (s.*field)[m].has_value();
        if (all) sum += static_cast<double>(*(s.*field)[m]);
      }
      if (all) (out.*field)[m] = static_cast<float>(sum / static_cast<double>(sets.size()));
    }
  }
  return out;
}

}  // namespace

namespace {

// The standard errors of a simulation's monthly means: of the wet days and
// the precipitation of a month (from the spread of the complete months from
// year to year) and of PW/W (a proportion of the days after a wet day).
struct SamplingErrors {
  // Indexed by month - 1. A zero, left where fewer than two complete months exist, adds no
  // allowance in outsideNoise, and the plain tolerance applies.
  std::array<double, 12> wetDays{}, precipitation{}, pww{};
};

// Walks the days once, taking each stretch of equal year and month as one month-year; the days
// must therefore be in date order. Only sums and sums of squares are kept per calendar month.
SamplingErrors samplingErrors(const ObservedSeries& series, const MonthlySummary& generated) {
  SamplingErrors e;
  std::array<double, 12> n{}, sumW{}, sumW2{}, sumP{}, sumP2{};
  size_t i = 0;
  while (i < series.days.size()) {
    const Date first = series.days[i].date;
    double wet = 0, total = 0;
    int days = 0;
    // A stretch that begins later than day 1 is dropped, as its low totals would inflate the
    // spread between years.
    bool complete = first.day == 1;
    for (; i < series.days.size() && series.days[i].date.year == first.year &&
           series.days[i].date.month == first.month;
         ++i, ++days) {
      const std::optional<float>& p = series.days[i].precipitation;
      if (!p) complete = false;
      const double v = static_cast<double>(p.value_or(0.0f));
      total += v;
      wet += v >= static_cast<double>(kWetDayThreshold) ? 1.0 : 0.0;
    }
    // The day count catches a month that breaks off early or has days left out.
    if (!complete || days != daysInMonth(first.year, first.month)) continue;
    const size_t m = static_cast<size_t>(first.month - 1);
    n[m] += 1;
    sumW[m] += wet;
    sumW2[m] += wet * wet;
    sumP[m] += total;
    sumP2[m] += total * total;
  }
  for (size_t m = 0; m < 12; ++m) {
    if (n[m] < 2) continue;
    auto standardError = [&](double sum, double sum2) {
      // Sample variance from the running sums: wet days of 8, 10 and 12 give (308 - 900 / 3) / 2 =
      // 4, and a standard error of sqrt(4 / 3), about 1.15. Rounding can push the difference
      // slightly below zero for equal values, hence the floor before the square root.
      const double variance = std::max(0.0, (sum2 - sum * sum / n[m]) / (n[m] - 1.0));
      return std::sqrt(variance / n[m]);
    };
    e.wetDays[m] = standardError(sumW[m], sumW2[m]);
    e.precipitation[m] = standardError(sumP[m], sumP2[m]);
    const int month = static_cast<int>(m) + 1;
    if (generated.PWW[month] && generated.DAYP[month]) {
      const double q = static_cast<double>(*generated.PWW[month]);
      // The estimated number of wet days behind PW/W: 10 a month over 30 years is 300, which at
      // PW/W 0.6 gives an error of sqrt(0.24 / 300), about 0.028.
      const double fromWet = static_cast<double>(*generated.DAYP[month]) * n[m];
      if (fromWet > 0) e.pww[m] = std::sqrt(q * (1.0 - q) / fromWet);
    }
  }
  return e;
}

// The residuals outside the widest of their tolerance, two standard errors
// of the simulation and (when the options give them) the observed
// statistic's own standard error: what a further step could still tell from
// the simulation's noise, or the observations from their own. One line per
// month and quantity; `metByObserved` counts the residuals only the observed
// error admits.
std::vector<std::string> outsideNoise(const MonthlySummary& obs, const MonthlySummary& gen, const SamplingErrors& e,
                                      const CalibrationOptions& o, const std::array<bool, 12>& constrained,
                                      int* metByObserved = nullptr) {
  const StatisticErrors* oe = o.observedErrors;
  std::vector<std::string> out;
  int observedOnly = 0;
  for (int m = 1; m <= 12; ++m) {
    const size_t k = static_cast<size_t>(m - 1);
    auto check = [&](const MonthlyField& a, const MonthlyField& b, const char* what, double allowed,
                     double observedError, int decimals) {
      if (!(a[m] && b[m])) return;
      const double observed = static_cast<double>(*a[m]), generated = static_cast<double>(*b[m]);
      // The order matters: a residual within the tolerance or the simulation's noise is accepted
      // here and is not counted as met by the observed error.
      if (std::fabs(generated - observed) <= allowed) return;
      // Without observed errors this limit is 0, and a residual that got past the test above
      // cannot meet it.
      if (std::fabs(generated - observed) <= observedError) {
        ++observedOnly;
        return;
      }
      char text[200];
      std::snprintf(text, sizeof text, "%s %s: generated %.*f against %.*f observed, off by %.*f (allowed %.*f)",
                    monthName(m), what, decimals, generated, decimals, observed, decimals + 1, generated - observed,
                    decimals + 1, std::max(allowed, observedError));
      out.push_back(text);
    };
    // With 10 observed wet days, a tolerance of 1% and a simulation error of 0.4, the allowance is
    // the larger of 0.1 and 0.8.
    check(obs.DAYP, gen.DAYP, "wet days",
          std::max(o.relativeTolerance * static_cast<double>(obs.DAYP[m].value_or(0.0f)), 2.0 * e.wetDays[k]),
          oe ? oe->wetDays[k] : 0.0, 2);
    check(obs.PRCP, gen.PRCP, "precipitation, mm",
          std::max(o.relativeTolerance * static_cast<double>(obs.PRCP[m].value_or(0.0f)), 2.0 * e.precipitation[k]),
          oe ? oe->precipitation[k] : 0.0, 1);
    // A limited month was deliberately moved off the observed PW/W, so testing it would keep the
    // whole fit from converging.
    if (!constrained[k])
      check(obs.PWW, gen.PWW, "PW/W", std::max(o.probabilityTolerance, 2.0 * e.pww[k]), oe ? oe->pww[k] : 0.0, 3);
    // The temperature quantities have no simulation error in SamplingErrors, so only their
    // tolerance and the observed error count.
    check(obs.TMX, gen.TMX, "TMX, C", o.temperatureTolerance, oe ? oe->tmx[k] : 0.0, 2);
    check(obs.TMN, gen.TMN, "TMN, C", o.temperatureTolerance, oe ? oe->tmn[k] : 0.0, 2);
    check(obs.SDMX, gen.SDMX, "SDMX, C", o.temperatureTolerance, oe ? oe->sdmx[k] : 0.0, 2);
    check(obs.SDMN, gen.SDMN, "SDMN, C", o.temperatureTolerance, oe ? oe->sdmn[k] : 0.0, 2);
  }
  if (metByObserved) *metByObserved = observedOnly;
  return out;
}

bool withinNoise(const MonthlySummary& obs, const MonthlySummary& gen, const SamplingErrors& e,
                 const CalibrationOptions& o, const std::array<bool, 12>& constrained) {
  return outsideNoise(obs, gen, e, o, constrained).empty();
}

}  // namespace

// Each pass simulates, measures, tests and only then steps, so the statistics returned on
// convergence are the very ones simulated. With maxIterations 24 there are at most 25 simulations
// in the loop and one more for the average.
CalibrationResult calibrateStatistics(const MonthlySummary& observed, const MonthlySummary& initial,
                                      const StationSimulator& simulate, const CalibrationOptions& options,
                                      const std::function<void(int, const ResidualSummary&)>& progress) {
  CalibrationResult result;
  Updater updater(observed, options, result);
  CalibrationCompanion* companion = options.companion;
  MonthlySummary current = initial;
  std::vector<MonthlySummary> recent;  // the statistics of the damped iterations
  for (int iteration = 0;; ++iteration) {
    const ObservedSeries series = simulate(current);
    const MonthlySummary generated = summarizeMonthly(series);
    const ResidualSummary residuals = largestResiduals(observed, generated);
    // Called for every simulation, whether or not the residuals are already small, because the
    // companion needs the measurement for its next step.
    const bool companionMet = !companion || companion->measure(series, current);
    result.iterations.push_back(residuals);
    if (progress) progress(iteration, residuals);
    if (iteration == 0) result.before = compareWithObserved(observed, generated);
    // Iteration 0 is left out, as it runs the initial statistics before any step. The flags in
    // `constrained_` belong to the step that produced the current statistics.
    if (iteration > 0 && result.firstWithinNoise < 0 && companionMet &&
        withinNoise(observed, generated, samplingErrors(series, generated), options, updater.constrained_))
      result.firstWithinNoise = iteration;
    if (score(residuals, options) <= 1.0 && companionMet) {
      result.converged = true;
      result.statistics = current;
      result.after = compareWithObserved(observed, generated);
      return result;
    }
    // Leaves before stepping, so `current` is still a simulated set and not an untested one.
    if (iteration == options.maxIterations) break;
    // Full steps first; then half steps, whose iterates scatter around the
    // solution by the sampling noise of the simulation and are averaged.
    const bool damped = iteration >= options.fullSteps;
    // Iterates of the full-step phase are kept out of the average, since they may still be far
    // from the solution.
    if (damped) recent.push_back(current);
    if (recent.size() > static_cast<size_t>(options.averagedIterations)) recent.erase(recent.begin());
    // Must come before the steps below, so that the companion stores the parameters that belong to
    // the statistics just stored.
    if (damped && companion) companion->remember(options.averagedIterations);
    result.unreachable.clear();
    current = updater.step(current, generated, damped ? 0.5 : 1.0);
    if (companion) companion->step(damped ? 0.5 : 1.0);
  }
  // The last iterate left the loop before being stored, so it is added here. With the defaults the
  // average covers iterations 13 to 24. If the loop ends before any half step, this is the only
  // entry.
  recent.push_back(current);
  // averagedIterations must be at least 1, or nothing would be left for `averaged` to read.
  if (recent.size() > static_cast<size_t>(options.averagedIterations)) recent.erase(recent.begin());
  result.statistics = averaged(recent);
  if (companion) {
    // The companion stores its last parameters and switches to their mean before the simulation
    // below, which has to run on both averages together.
    companion->remember(options.averagedIterations);
    companion->useAverage();
  }
  // The averaged set has not been simulated as such, so its residuals must come from a run of its
  // own.
  const ObservedSeries series = simulate(result.statistics);
  const MonthlySummary generated = summarizeMonthly(series);
  const bool companionMet = !companion || companion->measure(series, result.statistics);
  result.after = compareWithObserved(observed, generated);
  result.final = largestResiduals(observed, generated);
  result.averaged = true;
  result.notConverged = outsideNoise(observed, generated, samplingErrors(series, generated), options,
                                     updater.constrained_, &result.metWithinObservedError);
  // A missed companion target implies that a companion exists, so the pointer can be used here.
  // Its lines count against convergence like the others.
  if (!companionMet)
    for (const std::string& line : companion->missed()) result.notConverged.push_back(line);
  result.converged = result.notConverged.empty();
  return result;
}

// Unlike samplingErrors, this accepts months with gaps, because a station record often has them.
// The days must be in date order, as month-years are again found as consecutive stretches.
ObservedErrors observedStandardErrors(const ObservedSeries& series, int minimumValues) {
  ObservedErrors out;
  std::array<double, 12> n{}, sumF{}, sumF2{}, sumP{}, sumP2{};
  size_t i = 0;
  while (i < series.days.size()) {
    const Date first = series.days[i].date;
    long values = 0, wet = 0;
    double total = 0.0;
    for (; i < series.days.size() && series.days[i].date.year == first.year &&
           series.days[i].date.month == first.month;
         ++i) {
      const MaybeFloat& p = series.days[i].precipitation;
      // A missing day is left out of both the count and the total; taking it as dry would bias the
      // month low.
      if (!p) continue;
      ++values;
      total += static_cast<double>(*p);
      wet += *p >= kWetDayThreshold ? 1 : 0;
    }
    // The test for zero protects the divisions below when minimumValues is 0 or less.
    if (values < minimumValues || values == 0) continue;
    // The month-year's wet-day fraction and mean daily amount over its
    // observed days, the total scaled to the month's length.
    const size_t m = static_cast<size_t>(first.month - 1);
    const double fraction = static_cast<double>(wet) / static_cast<double>(values);
    // For example, 40 mm on 20 observed days of a 30-day month counts as 60 mm.
    const double precipitation = total / static_cast<double>(values) * daysInMonth(first.year, first.month);
    n[m] += 1.0;
    sumF[m] += fraction;
    sumF2[m] += fraction * fraction;
    sumP[m] += precipitation;
    sumP2[m] += precipitation * precipitation;
  }
  for (size_t m = 0; m < 12; ++m) {
    MonthError& e = out.months[m];
    e.years = static_cast<int>(n[m]);
    // Without a usable year the means stay 0 and the errors unset; `years` tells this from a dry
    // month.
    if (n[m] < 1.0) continue;
    e.wetFraction = sumF[m] / n[m];
    e.precipitation = sumP[m] / n[m];
    // One year gives means but no spread, so the errors stay empty instead of reading as zero.
    if (n[m] < 2.0) continue;
    auto standardError = [&](double sum, double sum2) {
      return std::sqrt(std::max(0.0, (sum2 - sum * sum / n[m]) / (n[m] - 1.0)) / n[m]);
    };
    e.wetFractionError = standardError(sumF[m], sumF2[m]);
    e.precipitationError = standardError(sumP[m], sumP2[m]);
  }
  if (!series.days.empty()) {
    const Date& a = series.days.front().date;
    const Date& b = series.days.back().date;
    // Whole days from the first to the last, over the mean year.
    long span = 0;
    // Counts the steps between the dates, and the 1 added below includes the first day: 1 January
    // 2001 to 31 December 2010 is 3652 days, or 9.999 years. Gaps inside the record do not shorten
    // it.
    for (Date d = a; d < b; d = nextDate(d)) ++span;
    out.years = static_cast<double>(span + 1) / 365.2425;
  }
  return out;
}

// One row per entry, then a YEAR row. Blank values were entered as 0 by compareWithObserved and
// are printed and summed as such.
std::string formatResidualTable(const std::vector<MonthResidual>& months) {
  std::string out =
      "month    wet days              precipitation, mm         PW/W              TMX, C          TMN, C\n"
      "         obs    gen   diff     obs     gen    diff     obs    gen      obs    gen      obs    gen\n";
  char line[200];
  double ow = 0, gw = 0, op = 0, gp = 0;
  for (const MonthResidual& r : months) {
    // The percentages go through `relative`, so a month with nothing observed shows +0.0% and not
    // a division by zero.
    std::snprintf(line, sizeof line,
                  "%-5s  %5.1f  %5.1f %+5.1f%%  %6.1f  %6.1f %+5.1f%%   %5.3f  %5.3f   %6.2f %6.2f   %6.2f %6.2f\n",
                  monthName(r.month), r.observedWetDays, r.generatedWetDays,
                  100.0 * relative(r.generatedWetDays, r.observedWetDays), r.observedPrecipitation,
                  r.generatedPrecipitation, 100.0 * relative(r.generatedPrecipitation, r.observedPrecipitation),
                  r.observedPWW, r.generatedPWW, r.observedTMX, r.generatedTMX, r.observedTMN, r.generatedTMN);
    out += line;
    ow += r.observedWetDays;
    gw += r.generatedWetDays;
    op += r.observedPrecipitation;
    gp += r.generatedPrecipitation;
  }
  // The yearly difference is taken from the totals, not from the mean of the monthly percentages,
  // so wet months weigh more. PW/W and temperatures are left out because they do not add up over
  // months.
  std::snprintf(line, sizeof line, "%-5s  %5.1f  %5.1f %+5.1f%%  %6.1f  %6.1f %+5.1f%%\n", "YEAR", ow, gw,
                100.0 * relative(gw, ow), op, gp, 100.0 * relative(gp, op));
  out += line;
  return out;
}

}  // namespace kova::stats
