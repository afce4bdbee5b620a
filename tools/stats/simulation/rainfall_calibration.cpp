/*
 * Adjusts a station's seasonal amount distributions and wet and dry spell chains until generated
 * rainfall meets the observed targets. Each round, measure compares a generated series with the
 * observed one and keeps the targets and the seasonal wet-day probabilities; step then turns the
 * missed targets into aims for closed-form values and searches for parameters that reach them.
 * Both work on shared state, so a step acts on the latest measurement and without one changes
 * nothing. remember stores the parameters of a round and useAverage replaces the current ones by
 * the mean of those stored. The fit's own parameters are kept beside the current ones to tell
 * whether anything moved.
 */
#include "tools/stats/simulation/rainfall_calibration.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>

#include "generator/fitted_rainfall.h"
#include "tools/stats/analysis/likelihood.h"
#include "tools/stats/analysis/occurrence_fit.h"
#include "tools/stats/analysis/rainfall_statistics.h"
#include "tools/stats/analysis/spells.h"

namespace kova::stats {
namespace {

// The objectives return this outside their parameter range, which turns the search back; a minimum
// that is still infinite means that no usable point was found.
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kWetThreshold = 0.1;  // mm: the amounts' quantiles lie above it
constexpr double kLargestLogOddsRatio = 4.0;  // inside the file's 5, so a step never reaches it
constexpr double kLargestTailShape = 0.45;    // the SD stays finite (below 0.5)
// Keeps the relative allowance above zero, so that a weight, 1 / allowance squared, is at most
// 10000.
constexpr double kLeastRelativeAllowance = 0.01;

struct KindName {
  RainfallTargetKind kind;
  const char* quantity;  // as compare names its row
};
// The entries must stand in the order of RainfallTargetKind, since rainfallTargetName indexes by
// the kind, and the texts must equal the row names of compareRainfall, or the target is silently
// left out.
constexpr KindName kKinds[kRainfallTargetKinds] = {
    {RainfallTargetKind::kAmountSd, "wet-day amount SD, mm"},
    {RainfallTargetKind::kAmountP90, "wet-day amount p90, mm"},
    {RainfallTargetKind::kAmountP99, "wet-day amount p99, mm"},
    {RainfallTargetKind::kWetP90, "wet spell p90, days"},
    {RainfallTargetKind::kWetP99, "wet spell p99, days"},
    {RainfallTargetKind::kDryP90, "dry spell p90, days"},
    {RainfallTargetKind::kDryP99, "dry spell p99, days"},
    {RainfallTargetKind::kDryShareOfOne, "share of 1-day dry spells, %"},
};

// Bisection, since the mixture's quantile has no closed form. At 40 times the larger mean the
// share left above is at most exp(-40), so the root lies inside the bracket for the p of 0.90 and
// 0.99 used here; expm1 keeps the digits at small x.
double mixedExponentialQuantileOf(double w, double m1, double m2, double p) {
  auto cdf = [&](double x) { return w * -std::expm1(-x / m1) + (1.0 - w) * -std::expm1(-x / m2); };
  double lo = 0.0, hi = 40.0 * std::max(m1, m2);
  for (int i = 0; i < 60; ++i) {
    const double mid = 0.5 * (lo + hi);
    (cdf(mid) < p ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}

// The targets of one season and some kinds, with their wanted auxiliary
// values: a(theta_n) (observed / generated)^gain, and the weight of each.
struct Aim {
  // The three run in parallel, one entry for each kind asked for and in that order; weight 0 marks
  // a kind without a usable measurement.
  std::vector<double> target, weight, slack;
  bool anyMissed = false;
};

// A step aims each target inside this share of its allowed miss (in log
// terms), and no nearer: a target already there does not pull, so a
// season's parameters move only as far as its missed targets need.
constexpr double kInsideAllowance = 0.25;

// Both `current` and the result follow the order of `kinds`, which misfit relies on. With a
// current value of 1.2, observed 10, steering 8 and no offset, gain 1 aims at 1.2 * 1.25 = 1.5,
// and gain 0.5 at about 1.34. At most one target per season and kind is expected, or the entries
// would shift.
Aim aimOf(const std::vector<RainfallTarget>& targets, int season, std::initializer_list<RainfallTargetKind> kinds,
          const std::vector<double>& current, double offset, double gain) {
  Aim aim;
  size_t i = 0;
  for (RainfallTargetKind kind : kinds) {
    const double now = current[i++];
    for (const RainfallTarget& t : targets) {
      if (t.season != season || t.kind != kind) continue;
      // The offset comes off the amount quantiles only: shifting a distribution moves its
      // quantiles but leaves its SD as it is.
      const double base = kind == RainfallTargetKind::kAmountP90 || kind == RainfallTargetKind::kAmountP99 ? offset : 0.0;
      const double o = t.observed - base, g = t.steering - base;
      // The ratio and the later logarithm need positive values. A target dropped here does not
      // count as missed either, so it cannot start a step by itself.
      if (!(o > 0.0 && g > 0.0 && now > 0.0)) continue;
      aim.anyMissed = aim.anyMissed || !t.met;
      aim.target.push_back(now * std::pow(o / g, gain));
      // The allowed miss as a share of the observed value. For 5 % the weight is 1 / 0.05^2 = 400
      // and the slack 0.0125 in log terms.
      const double allowance = std::max(t.allowed / std::fabs(t.observed), kLeastRelativeAllowance);
      aim.weight.push_back(1.0 / (allowance * allowance));
      aim.slack.push_back(kInsideAllowance * allowance);
    }
    // i already counts the present kind, so a shorter vector means that nothing was added for it;
    // the filler keeps later kinds at their own index.
    if (aim.target.size() < i)  // not measured: no pull
      aim.target.push_back(0.0), aim.weight.push_back(0.0), aim.slack.push_back(0.0);
  }
  return aim;
}

// Weighted squares of the log distances beyond the slack. A value 5 % above its target at an
// allowance of 0.05 gives ln 1.05 - 0.0125 = 0.036, squared and times 400 about 0.53.
double misfit(const Aim& aim, const std::vector<double>& values) {
  double sum = 0.0;
  for (size_t k = 0; k < values.size(); ++k) {
    // Must come before the logarithm, because a kind without a pull has the target 0.
    if (aim.weight[k] == 0.0) continue;
    if (!(values[k] > 0.0) || !std::isfinite(values[k])) return kInfinity;
    const double d = std::max(std::fabs(std::log(values[k] / aim.target[k])) - aim.slack[k], 0.0);
    sum += aim.weight[k] * d * d;
  }
  return sum;
}

std::vector<double> amountValues(const RainfallAmounts& a) {
  const std::array<double, 3> v = amountShape(a);
  return {v[0], v[1], v[2]};
}

// phi holds the logit of the weight and the log of (ratio of means - 1), so any finite phi keeps
// the weight between 0 and 1 and the large mean above the small one. m1 follows from the kept
// mean: with weight 0.5, ratio 3 and mean 6, m1 = 6 / (0.5 + 1.5) = 3 and the large mean is 9.
RainfallAmounts mixedExponentialOf(const RainfallAmounts& current, double mean, const std::vector<double>& phi) {
  RainfallAmounts a = current;
  const double w = 1.0 / (1.0 + std::exp(-phi[0]));
  const double ratio = 1.0 + std::exp(phi[1]);
  const double m1 = mean / (w + (1.0 - w) * ratio);
  a.weight = static_cast<float>(w);
  a.smallMean = static_cast<float>(m1);
  a.largeMean = static_cast<float>(m1 * ratio);
  return a;
}

// Moves two parameters of the current family towards the aim and writes the result to `next`,
// which is `current` itself when no finite misfit was found. The returned minimum lets the caller
// compare families by their misfit.
Minimum stepAmounts(const RainfallAmounts& current, const Aim& aim, RainfallAmounts& next) {
  if (current.distribution == AmountDistribution::kMixedExponential) {
    const double mean = amountsMean(current);
    // Both clamps put the start inside the lower limits of the objective: a weight of 0.02 has the
    // logit -3.89 against -4, and a ratio of 1.001 gives ln 0.001 = -6.91 against -7.
    const double w = std::clamp(double(current.weight), 0.02, 0.98);
    const double ratio = std::max(double(current.largeMean) / double(current.smallMean), 1.001);
    auto objective = [&](const std::vector<double>& phi) {
      // Holds the weight between about 0.018 and 0.982 and the ratio of means between about 1.0009
      // and 149.
      if (std::fabs(phi[0]) > 4.0 || phi[1] > 5.0 || phi[1] < -7.0) return kInfinity;
      return misfit(aim, amountValues(mixedExponentialOf(current, mean, phi)));
    };
    const Minimum m = minimizeNelderMead(objective, {std::log(w / (1.0 - w)), std::log(ratio - 1.0)}, {0.2, 0.2}, 600);
    next = std::isfinite(m.value) ? mixedExponentialOf(current, mean, m.at) : current;
    return m;
  }
  // The scale is searched as its logarithm, which keeps it positive; everything but the tail's
  // scale and shape is carried over from `current`.
  auto tailOf = [&](const std::vector<double>& phi) {
    RainfallAmounts a = current;
    a.tailScale = static_cast<float>(std::exp(phi[0]));
    a.tailShape = static_cast<float>(phi[1]);
    return a;
  };
  auto objective = [&](const std::vector<double>& phi) {
    if (std::fabs(phi[1]) > kLargestTailShape || std::fabs(phi[0]) > 8.0) return kInfinity;
    return misfit(aim, amountValues(tailOf(phi)));
  };
  // A shape exactly at the limit is still accepted by the objective, so the clamped start is not
  // refused for its shape.
  const double shape = std::clamp(double(current.tailShape), -kLargestTailShape, kLargestTailShape);
  const Minimum m = minimizeNelderMead(objective, {std::log(double(current.tailScale)), shape}, {0.2, 0.05}, 600);
  next = std::isfinite(m.value) ? tailOf(m.at) : current;
  return m;
}

// `values` gives the closed-form values at a log odds ratio, in the order of the aim's entries.
// The start is handed back unclamped when no finite misfit was found.
double solveLogOddsRatio(double start, const Aim& aim, const std::function<std::vector<double>(double)>& values) {
  auto objective = [&](const std::vector<double>& x) {
    if (std::fabs(x[0]) > kLargestLogOddsRatio) return kInfinity;
    return misfit(aim, values(x[0]));
  };
  // Starts short of the limit of 4, so that the first point is not itself refused for its size.
  const Minimum m = minimizeNelderMead(objective, {std::clamp(start, -3.9, 3.9)}, {0.2}, 400);
  return std::isfinite(m.value) ? m.at[0] : start;
}

// Plain mean over the season's months that have a value, not weighted by their days. Without any
// it is 0, which makes step leave that chain alone.
double seasonMean(const MonthlyField& field, int season) {
  double sum = 0.0, n = 0.0;
  for (int m = 1; m <= 12; ++m)
    if (seasonOfMonth(m) == season && field[m]) sum += double(*field[m]), n += 1.0;
  return n > 0.0 ? sum / n : 0.0;
}

std::string number(double v, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

// Exact comparison is meant: a season that was never stepped still holds the very floats copied
// from the fit.
bool sameAmounts(const RainfallAmounts& a, const RainfallAmounts& b) {
  return a.weight == b.weight && a.smallMean == b.smallMean && a.largeMean == b.largeMean && a.shape == b.shape &&
         a.scale == b.scale && a.threshold == b.threshold && a.tailShare == b.tailShare &&
         a.tailScale == b.tailScale && a.tailShape == b.tailShape;
}

}  // namespace

const char* rainfallTargetName(RainfallTargetKind kind) { return kKinds[static_cast<size_t>(kind)].quantity; }

std::vector<RainfallTarget> measureRainfallTargets(const ObservedSeries& observed, const ObservedSeries& generated) {
  const RainfallComparison c = compareRainfall(observed, generated);
  std::vector<RainfallTarget> out;
  for (int season = 0; season < kSeasons; ++season)
    for (const KindName& k : kKinds)
      for (const RainfallRow& r : c.rows) {
        if (r.quantity != k.quantity || r.period != periodName(season)) continue;
        // A row lacking any of these values gives no target; aimOf then fills the gap with weight
        // 0.
        if (!r.observed || !r.generated || !r.tolerance || !r.met) continue;
        RainfallTarget t;
        t.kind = k.kind;
        t.season = season;
        t.observed = *r.observed, t.generated = *r.generated;
        t.error = r.observedError.value_or(0.0);
        // A relative tolerance is turned into the quantity's own units: 0.05 of an observed 12 mm
        // is 0.6 mm. An absolute one is taken as it stands.
        t.tolerance = r.absoluteTolerance ? *r.tolerance : *r.tolerance * std::fabs(t.observed);
        t.allowed = std::max(t.tolerance, t.error);
        t.met = *r.met;
        t.tooShort = r.tooShort;
        t.blockPercentile = r.blockPercentile.value_or(0.0);
        // A starting value for steering; measure replaces it for the spell quantiles that are not
        // too short.
        t.steering = r.tooShort && r.blockMedian ? *r.blockMedian : t.generated;
        out.push_back(t);
      }
  return out;
}

// The SD comes from the second moment less the squared mean. Dividing by the mean makes the values
// free of scale, so that distributions with different means can be held against the same aim.
std::array<double, 3> amountShape(const RainfallAmounts& a) {
  const double mean = amountsMean(a);
  double second = 0.0, p90 = 0.0, p99 = 0.0;
  if (a.distribution == AmountDistribution::kMixedExponential) {
    const double w = double(a.weight), m1 = double(a.smallMean), m2 = double(a.largeMean);
    // An exponential with mean m has the second moment 2 m^2, and a mixture's is the weighted sum.
    second = 2.0 * (w * m1 * m1 + (1.0 - w) * m2 * m2);
    p90 = mixedExponentialQuantileOf(w, m1, m2, 0.90);
    p99 = mixedExponentialQuantileOf(w, m1, m2, 0.99);
  } else {
    const double k = double(a.shape), theta = double(a.scale), u = double(a.threshold), s = double(a.tailShare);
    const double xi = double(a.tailShape), sigma = double(a.tailScale), t = u / theta;
    // Second moment of the gamma body cut off at the threshold u: k (k + 1) theta^2 of the whole
    // gamma, corrected by the ratio of the incomplete gamma functions at u / theta.
    const double body = k * (k + 1.0) * theta * theta * regularizedGammaP(k + 2.0, t) / regularizedGammaP(k, t);
    // Second moment of u plus a generalized Pareto excess. It is finite only for xi below 0.5,
    // which is why the search limits the shape.
    const double tail = u * u + 2.0 * u * sigma / (1.0 - xi) + 2.0 * sigma * sigma / ((1.0 - xi) * (1.0 - 2.0 * xi));
    second = (1.0 - s) * body + s * tail;
    // The draw taken at a fixed probability serves as the quantile function.
    p90 = double(gammaParetoDraw(a, 0.90f));
    p99 = double(gammaParetoDraw(a, 0.99f));
  }
  // The max guards the root against a variance that rounding has made slightly negative.
  return {std::sqrt(std::max(second - mean * mean, 0.0)) / mean, p90 / mean, p99 / mean};
}

double spellQuantile(bool wet, double firstOrder, double logOddsRatio, double p) {
  const double r = std::exp(logOddsRatio);
  const double q0 = higherOrderProbability(firstOrder, r, 0), q1 = higherOrderProbability(firstOrder, r, 1);
  // Keeps the chances off 0 and 1, so that the chance of a longer spell shrinks at every length.
  auto inside = [](double x) { return std::clamp(x, 1e-6, 1.0 - 1e-6); };
  // P(L > 1) and P(L > k + 1 | L > k) for k >= 1; the distribution
  // function interpolated as interpolatedLengthQuantile takes it.
  const double beyondFirst = inside(wet ? q0 : 1.0 - q1), goesOn = inside(wet ? q1 : 1.0 - q0);
  double below = 0.0, beyond = beyondFirst;
  for (int length = 1; length < 100000; ++length) {
    const double upTo = 1.0 - beyond;
    if (upTo >= p) return double(length) - 0.5 + (p - below) / (upTo - below);
    below = upTo, beyond *= goesOn;
  }
  // The cap on the length is returned when p has not been reached by then, so the loop ends even
  // for spells that hardly ever stop.
  return 100000.0;
}

// The chance that the day after a first dry day is wet, in percent; spellQuantile takes one minus
// the same probability as its chance of going beyond the first day.
double dryShareOfOne(double pwd, double logOddsRatio) {
  return 100.0 * higherOrderProbability(pwd, std::exp(logOddsRatio), 1);
}

// Only a reference to the observed series is kept, so the caller's series must outlive this
// object. The two models are copied twice, once to be moved and once as the fit that changed
// compares with.
RainfallCalibration::RainfallCalibration(const ObservedSeries& observed, const StationRainfallModel& amounts,
                                         const StationOccurrenceModel& occurrence,
                                         const std::array<std::vector<RainfallAmounts>, 4>& alternatives)
    : observed_(observed), amounts_(amounts), fittedAmounts_(amounts), occurrence_(occurrence),
      fittedOccurrence_(occurrence), alternatives_(alternatives) {}

// For the lengths 1, 1, 2, 4 and p = 0.9, the distribution function is 0.75 up to length 2 and 1
// at length 4, so the result is 3.5 + (0.9 - 0.75) / 0.25 = 4.1. An empty list gives 0.
double interpolatedLengthQuantile(const std::vector<int>& lengths, double p) {
  if (lengths.empty()) return 0.0;
  std::vector<int> sorted = lengths;
  std::sort(sorted.begin(), sorted.end());
  const double n = double(sorted.size());
  double below = 0.0;  // F(L - 1)
  for (size_t i = 0; i < sorted.size();) {
    const int length = sorted[i];
    size_t j = i;
    while (j < sorted.size() && sorted[j] == length) ++j;
    const double upTo = double(j) / n;  // F(L)
    if (upTo >= p) {
      // The interval of length 0 would start at -0.5; it is cut at 0, as no length is negative.
      const double from = std::max(0.0, double(length) - 0.5);
      return from + (double(length) + 0.5 - from) * (p - below) / (upTo - below);
    }
    below = upTo, i = j;
  }
  // Reached only for p above 1, since the distribution function is exactly 1 at the longest
  // length.
  return double(sorted.back()) + 0.5;
}

// True when every target is met, which includes the case of no measurable target at all. The
// targets, the steering values and the seasonal probabilities set here are what the next step
// works from.
bool RainfallCalibration::measure(const ObservedSeries& generated, const MonthlySummary& simulated) {
  last_ = measureRainfallTargets(observed_, generated);
  const SpellSet spells = findSpells(generated);
  for (RainfallTarget& t : last_) {
    using K = RainfallTargetKind;
    const bool wet = t.kind == K::kWetP90 || t.kind == K::kWetP99;
    // Targets too short to estimate keep the median of the blocks as their steering value.
    if (!t.tooShort && (wet || t.kind == K::kDryP90 || t.kind == K::kDryP99)) {
      const double p = t.kind == K::kWetP90 || t.kind == K::kDryP90 ? 0.90 : 0.99;
      t.steering = interpolatedLengthQuantile(spellLengths(spells, wet, t.season), p);
    }
  }
  // Taken after the steering values are final, and only on the first call, so first_ stays the
  // state before any adjustment.
  if (!measured_) first_ = last_;
  measured_ = true;
  for (int s = 0; s < kSeasons; ++s) {
    // From the statistics handed in with the simulation, not counted from the generated series.
    pwd_[size_t(s)] = seasonMean(simulated.PWD, s);
    pww_[size_t(s)] = seasonMean(simulated.PWW, s);
  }
  return std::all_of(last_.begin(), last_.end(), [](const RainfallTarget& t) { return t.met; });
}

// Each season is handled by itself, in three independent parts: amounts, dry spells and wet
// spells. A part with no missed target keeps its parameters. The gain damps the correction: it is
// the power applied to the ratio of observed to steering value.
void RainfallCalibration::step(double gain) {
  using K = RainfallTargetKind;
  for (int s = 0; s < kSeasons; ++s) {
    RainfallAmounts& a = amounts_.seasons[size_t(s)];
    const std::vector<double> shape = amountValues(a);
    const Aim amounts = aimOf(last_, s, {K::kAmountSd, K::kAmountP90, K::kAmountP99}, shape, kWetThreshold, gain);
    if (amounts.anyMissed) {
      // The aims are of the distribution over its mean, whatever its
      // family: the generator scales every season's draws to the months'
      // mean amounts alike.
      RainfallAmounts next;
      // The present family is tried first and another one replaces it only with a strictly smaller
      // misfit, so a tie keeps the family.
      double best = stepAmounts(a, amounts, next).value;
      for (const RainfallAmounts& other : alternatives_[size_t(s)]) {
        // The present family has already been searched from its current parameters; an alternative
        // starts from its fitted ones at each step.
        if (other.distribution == a.distribution) continue;
        RainfallAmounts moved;
        const double value = stepAmounts(other, amounts, moved).value;
        if (value < best) best = value, next = moved;
      }
      a = next;
    }

    SeasonOccurrence& o = occurrence_.seasons[size_t(s)];
    const double pwd = pwd_[size_t(s)], pww = pww_[size_t(s)];
    // A mean of 0 also stands for a season without values; at 0 or 1 there is no chance left for
    // the odds ratio to divide.
    if (pwd > 0.0 && pwd < 1.0) {
      auto dry = [&](double theta) {
        return std::vector<double>{spellQuantile(false, pwd, theta, 0.90), spellQuantile(false, pwd, theta, 0.99),
                                   dryShareOfOne(pwd, theta)};
      };
      // A first-order chain has no extra term, so whatever afterDry holds is not used and the
      // search starts at 0.
      const double theta = o.order == OccurrenceOrder::kFirst ? 0.0 : double(o.afterDry);
      const Aim aim = aimOf(last_, s, {K::kDryP90, K::kDryP99, K::kDryShareOfOne}, dry(theta), 0.0, gain);
      if (aim.anyMissed) {
        o.afterDry = static_cast<float>(solveLogOddsRatio(theta, aim, dry));
        // The new term has an effect only in a higher order. A chain that is already second order
        // stays so and keeps its term after a wet day.
        if (o.order == OccurrenceOrder::kFirst) o.order = OccurrenceOrder::kHybrid;
      }
    }
    if (pww > 0.0 && pww < 1.0) {
      auto wet = [&](double theta) {
        return std::vector<double>{spellQuantile(true, pww, theta, 0.90), spellQuantile(true, pww, theta, 0.99)};
      };
      // Only the second order uses the term after a wet day; hybrid starts from 0 here.
      const double theta = o.order == OccurrenceOrder::kSecond ? double(o.afterWet) : 0.0;
      const Aim aim = aimOf(last_, s, {K::kWetP90, K::kWetP99}, wet(theta), 0.0, gain);
      if (aim.anyMissed) {
        o.afterWet = static_cast<float>(solveLogOddsRatio(theta, aim, wet));
        // Second order brings the term after a dry day into use as well, so an unused value must
        // not come alive. If the dry part above has just made the chain hybrid, its new term is
        // kept.
        if (o.order == OccurrenceOrder::kFirst) o.afterDry = 0.0f;
        o.order = OccurrenceOrder::kSecond;
      }
    }
  }
}

// Keeps the latest `limit` sets of parameters and drops the oldest first; a limit of 0 or less
// still keeps one.
void RainfallCalibration::remember(int limit) {
  recent_.emplace_back(amounts_, occurrence_);
  while (recent_.size() > static_cast<size_t>(std::max(limit, 1))) recent_.erase(recent_.begin());
}

// Overwrites the current parameters with the mean of the remembered ones, and does nothing when
// none are remembered. The targets in last_ still describe the earlier parameters until the next
// measure.
void RainfallCalibration::useAverage() {
  if (recent_.empty()) return;
  const double n = double(recent_.size());
  for (size_t s = 0; s < 4; ++s) {
    RainfallAmounts& a = amounts_.seasons[s];
    // Iterates of another family than the last are left out.
    double same = 0.0;
    // This count is the divisor below, so at least one remembered set must have the current
    // family; that holds when the current parameters were the last to be remembered.
    for (const auto& iterate : recent_) same += iterate.first.seasons[s].distribution == a.distribution ? 1.0 : 0.0;
    // The fields of both families are averaged alike, which spares a case for each. For a season
    // whose sets are all equal the mean gives back the same float, so changed does not report it.
    for (float RainfallAmounts::*field : {&RainfallAmounts::weight, &RainfallAmounts::smallMean,
                                          &RainfallAmounts::largeMean, &RainfallAmounts::shape,
                                          &RainfallAmounts::scale, &RainfallAmounts::threshold,
                                          &RainfallAmounts::tailShare, &RainfallAmounts::tailScale,
                                          &RainfallAmounts::tailShape}) {
      double sum = 0.0;
      for (const auto& iterate : recent_)
        if (iterate.first.seasons[s].distribution == a.distribution) sum += double(iterate.first.seasons[s].*field);
      a.*field = static_cast<float>(sum / same);
    }
    // An iterate of lower order has the missing terms at 0, so the mean
    // of the terms is taken under the highest order of the iterates.
    SeasonOccurrence& o = occurrence_.seasons[s];
    // Unlike the amounts, the terms are divided by the number of all sets: a first-order set and a
    // hybrid one with afterDry 0.6 give a hybrid chain with 0.3.
    double afterDry = 0.0, afterWet = 0.0;
    OccurrenceOrder order = OccurrenceOrder::kFirst;
    for (const auto& iterate : recent_) {
      const SeasonOccurrence& x = iterate.second.seasons[s];
      afterDry += x.order == OccurrenceOrder::kFirst ? 0.0 : double(x.afterDry);
      afterWet += x.order == OccurrenceOrder::kSecond ? double(x.afterWet) : 0.0;
      // Taking the highest order this way relies on the enumerators being declared from the lowest
      // order to the highest.
      order = std::max(order, x.order);
    }
    o.order = order;
    o.afterDry = static_cast<float>(afterDry / n);
    o.afterWet = static_cast<float>(afterWet / n);
  }
}

// Reports the latest measurement, so parameters moved since then do not show here. The reason
// given differs with the way the target was judged.
std::vector<std::string> RainfallCalibration::missed() const {
  std::vector<std::string> out;
  for (const RainfallTarget& t : last_)
    if (!t.met)
      out.push_back(std::string(periodName(t.season)) + " " + rainfallTargetName(t.kind) + ": generated " +
                    number(t.generated, 2) + " against " + number(t.observed, 2) + " observed, off by " +
                    number(t.generated - t.observed, 2) +
                    (t.tooShort ? " (too short to estimate; block percentile " + number(t.blockPercentile, 1) +
                                      ", outside 5 to 95)"
                                : " (allowed " + number(t.allowed, 2) + ")"));
  return out;
}

// True as soon as one season's amounts, order or log odds ratios differ from the fit.
bool RainfallCalibration::changed() const {
  for (size_t s = 0; s < 4; ++s) {
    const SeasonOccurrence &a = occurrence_.seasons[s], &b = fittedOccurrence_.seasons[s];
    if (!sameAmounts(amounts_.seasons[s], fittedAmounts_.seasons[s]) || a.order != b.order ||
        a.afterDry != b.afterDry || a.afterWet != b.afterWet)
      return true;
  }
  return false;
}

std::string formatRainfallTargets(const std::vector<RainfallTarget>& before, const std::vector<RainfallTarget>& after) {
  std::string t;
  char line[200];
  std::snprintf(line, sizeof line, "%-4s %-30s %9s %8s %8s %9s %9s  %s\n", "per", "quantity", "observed", "se",
                "allowed", "before", "after", "target");
  t += line;
  // The rows follow `after`. A target without a partner of the same season and kind in `before`
  // has a blank there, and one that was measured only before does not appear.
  for (const RainfallTarget& a : after) {
    std::string was;
    for (const RainfallTarget& b : before)
      if (b.season == a.season && b.kind == a.kind) was = number(b.generated, 2) + (b.met ? "" : "*");
    const std::string rule =
        a.tooShort ? std::string(a.met ? "met" : "MISSED") + " (too short to estimate; block percentile " +
                         number(a.blockPercentile, 1) + ")"
        : !a.met   ? "MISSED"
        : std::fabs(a.generated - a.observed) <= a.tolerance ? "met"
                                                             : "met within its observed standard error";
    // A target can be met although it is off by more than its tolerance; the last column then
    // names the standard error as the reason.
    std::snprintf(line, sizeof line, "%-4s %-30s %9.2f %8.2f %8.2f %9s %9.2f  %s\n", periodName(a.season),
                  rainfallTargetName(a.kind), a.observed, a.error, a.allowed, was.c_str(), a.generated, rule.c_str());
    t += line;
  }
  t += "(* missed before the calibration; allowed: the tolerance or the observed standard error, whichever is wider;\n"
       " too short to estimate: met when 5 to 95% of the calibration's blocks of the record's length lie below the\n"
       " observed value, se the blocks' SD)\n";
  return t;
}

}  // namespace kova::stats
