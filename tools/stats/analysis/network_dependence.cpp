/*
 * Estimates how strongly the daily weather of station pairs goes together, and summarises the
 * precipitation averaged over the network. scoresOf first reduces one station to wet states,
 * normal scores, anomalies and monthly transition probabilities. The correlation functions compare
 * two such results over the days both have, and seasonalDependence gathers them into symmetric
 * matrices by season. latentOccurrenceCorrelation works backwards, searching for the latent
 * correlation whose simulated chains give a wanted wet/dry correlation. The vectors of a
 * StationScores are indexed by the day index of its NetworkSeries, so only scores from the same
 * network can be paired.
 */
#include "tools/stats/analysis/network_dependence.h"

#include <algorithm>
#include <boost/math/distributions/normal.hpp>
#include <cmath>
#include <limits>
#include <numeric>

#include "generator/pcg32.h"
#include "tools/stats/analysis/extremes.h"

namespace kova::stats {
namespace {

constexpr float kWetDay = 0.1f;  // mm, the threshold kova classifies days by
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A negative season accepts any month, so the same estimators also serve the whole year.
bool seasonHas(int season, int month) { return season < 0 || seasonOfMonth(month) == season; }

// Pearson's correlation of the pairs where `take` says so.
template <typename Value>
Correlation pearson(size_t days, Value&& value) {
  // `value` fills x and y for day k, or returns false to leave the day out. One pass over the sums
  // is enough, so no pairs are stored.
  double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
  long n = 0;
  for (size_t k = 0; k < days; ++k) {
    double x = 0, y = 0;
    if (!value(k, x, y)) continue;
    ++n;
    sx += x, sy += y, sxx += x * x, syy += y * y, sxy += x * y;
  }
  Correlation c{kNaN, n};
  if (n < 3) return c;
  const double dn = static_cast<double>(n);
  const double vx = sxx - sx * sx / dn, vy = syy - sy * sy / dn;
  // A station that is dry, or wet, on all the shared days has no variance. The result then stays
  // NaN instead of dividing by zero, while the sample size is still returned.
  if (vx <= 0 || vy <= 0) return c;
  c.value = (sxy - sx * sy / dn) / std::sqrt(vx * vy);
  return c;
}

// Works in two passes: sums for each month and wet state, then each value less its cell's mean,
// over its cell's SD. This takes out the seasonal cycle and the difference between wet and dry
// days, which would otherwise show up as correlation between stations. A temperature on a day
// without a precipitation value has no cell and gets no anomaly.
void standardize(const NetworkSeries& n, const std::vector<float>& values, const std::vector<signed char>& wet,
                 std::vector<float>& out) {
  // Mean and SD by month and wet state.
  std::array<std::array<double, 2>, 12> sum{}, square{}, count{};
  for (size_t k = 0; k < n.days(); ++k) {
    if (std::isnan(values[k]) || wet[k] < 0) continue;
    const auto m = static_cast<size_t>(n.dates[k].month - 1);
    const auto w = static_cast<size_t>(wet[k]);
    const auto v = static_cast<double>(values[k]);
    sum[m][w] += v;
    square[m][w] += v * v;
    count[m][w] += 1;
  }
  out.assign(n.days(), std::numeric_limits<float>::quiet_NaN());
  for (size_t k = 0; k < n.days(); ++k) {
    if (std::isnan(values[k]) || wet[k] < 0) continue;
    const auto m = static_cast<size_t>(n.dates[k].month - 1);
    const auto w = static_cast<size_t>(wet[k]);
    if (count[m][w] < 3) continue;
    const double mean = sum[m][w] / count[m][w];
    // Rounding can make the difference of nearly equal numbers slightly negative, so it is held at
    // zero before the root. A cell without spread then fails the test below and its days stay NaN.
    const double sd = std::sqrt(std::max(0.0, square[m][w] / count[m][w] - mean * mean));
    if (sd > 0) out[k] = static_cast<float>((static_cast<double>(values[k]) - mean) / sd);
  }
}

}  // namespace

const char* seasonMonths(int season) {
  static const char* months[] = {"12,1,2", "3-5", "6-8", "9-11"};
  return months[season];
}

// The wet states must be filled first, because the amount scores, the anomalies and the transition
// counts all read them.
StationScores scoresOf(const NetworkSeries& n, size_t station) {
  const NetworkSeries::Station& s = n.stations[station];
  StationScores scores;
  const size_t days = n.days();
  scores.wet.assign(days, -1);
  // NaN compares false with the threshold, so without the test a missing day would be recorded as
  // dry instead of keeping its -1.
  for (size_t k = 0; k < days; ++k)
    if (!std::isnan(s.precipitation[k])) scores.wet[k] = s.precipitation[k] >= kWetDay ? 1 : 0;

  // Normal scores of the wet amounts, month by month, ties given their mean rank.
  scores.amountScore.assign(days, std::numeric_limits<float>::quiet_NaN());
  const boost::math::normal standard;
  for (int month = 1; month <= 12; ++month) {
    std::vector<size_t> wetDays;
    for (size_t k = 0; k < days; ++k)
      if (n.dates[k].month == month && scores.wet[k] == 1) wetDays.push_back(k);
    std::sort(wetDays.begin(), wetDays.end(),
              [&](size_t x, size_t y) { return s.precipitation[x] < s.precipitation[y]; });
    const double count = static_cast<double>(wetDays.size());
    for (size_t r = 0; r < wetDays.size();) {
      // The days from r up to, but not including, t share one amount and get the mean of their
      // ranks. For sorted amounts 0.2, 0.5, 0.5, 1.0 the tie has r = 1 and t = 3, so the rank is 3
      // / 2 + 1 = 2.5 and the score is the quantile of (2.5 - 0.5) / 4 = 0.5, which is 0.
      size_t t = r;
      while (t < wetDays.size() && s.precipitation[wetDays[t]] == s.precipitation[wetDays[r]]) ++t;
      const double rank = (static_cast<double>(r + t - 1) / 2.0) + 1.0;
      // Taking off half a rank keeps the probability strictly between 0 and 1, where the normal
      // quantile is finite. A month's only wet day gets 0.5 / 1, a score of 0.
      const auto score = static_cast<float>(boost::math::quantile(standard, (rank - 0.5) / count));
      for (size_t q = r; q < t; ++q) scores.amountScore[wetDays[q]] = score;
      r = t;
    }
  }
  standardize(n, s.tmax, scores.wet, scores.tmaxAnomaly);
  standardize(n, s.tmin, scores.wet, scores.tminAnomaly);

  // A transition is counted in the month of its later day, and a missing value on either day drops
  // it.
  std::array<double, 12> fromDry{}, dryWet{}, fromWet{}, wetWet{};
  for (size_t k = 1; k < days; ++k) {
    if (scores.wet[k] < 0 || scores.wet[k - 1] < 0) continue;
    const auto m = static_cast<size_t>(n.dates[k].month - 1);
    if (scores.wet[k - 1] == 1) {
      fromWet[m] += 1;
      wetWet[m] += scores.wet[k];
    } else {
      fromDry[m] += 1;
      dryWet[m] += scores.wet[k];
    }
  }
  for (size_t m = 0; m < 12; ++m) {
    // A month with no day after a dry one gets 0 rather than 0 / 0, so the simulation can still
    // form a threshold from it.
    scores.pwd[m] = fromDry[m] > 0 ? dryWet[m] / fromDry[m] : 0.0;
    scores.pww[m] = fromWet[m] > 0 ? wetWet[m] / fromWet[m] : 0.0;
  }
  return scores;
}

Correlation wetDryCorrelation(const NetworkSeries& n, const StationScores& a, const StationScores& b, int season) {
  return pearson(n.days(), [&](size_t k, double& x, double& y) {
    if (a.wet[k] < 0 || b.wet[k] < 0 || !seasonHas(season, n.dates[k].month)) return false;
    x = a.wet[k], y = b.wet[k];
    return true;
  });
}

Correlation amountCorrelation(const NetworkSeries& n, const StationScores& a, const StationScores& b, int season) {
  return pearson(n.days(), [&](size_t k, double& x, double& y) {
    // Scores are NaN on dry days as well as on missing ones, so this test alone restricts the
    // pairs to days wet at both stations.
    if (std::isnan(a.amountScore[k]) || std::isnan(b.amountScore[k]) || !seasonHas(season, n.dates[k].month))
      return false;
    x = static_cast<double>(a.amountScore[k]), y = static_cast<double>(b.amountScore[k]);
    return true;
  });
}

Correlation anomalyCorrelation(const NetworkSeries& n, const StationScores& a, const StationScores& b, int season,
                               bool tmax) {
  const std::vector<float>& xa = tmax ? a.tmaxAnomaly : a.tminAnomaly;
  const std::vector<float>& xb = tmax ? b.tmaxAnomaly : b.tminAnomaly;
  return pearson(n.days(), [&](size_t k, double& x, double& y) {
    if (std::isnan(xa[k]) || std::isnan(xb[k]) || !seasonHas(season, n.dates[k].month)) return false;
    x = static_cast<double>(xa[k]), y = static_cast<double>(xb[k]);
    return true;
  });
}

long commonDays(const StationScores& a, const StationScores& b) {
  long count = 0;
  for (size_t k = 0; k < a.wet.size(); ++k) count += a.wet[k] >= 0 && b.wet[k] >= 0;
  return count;
}

// Runs both stations' chains on correlated normal deviates and correlates the resulting states.
// With the seed fixed, the result depends on the arguments alone, which the bisection in
// latentOccurrenceCorrelation needs in order to compare one rho with another. REQUIRES: days > 0.
double simulatedWetDryCorrelation(const StationScores& a, const StationScores& b, int season, double rho, long days) {
  // The deviate pairs are the same for every rho (a fixed PCG32 sequence).
  Pcg32 stream = Pcg32::seeded(0x77696c6b73313939ULL, 0x31393938ULL);  // "wilks199", "1998"
  const boost::math::normal standard;
  // kova's rule: wet when 1 - u <= p + 0.001, u = Phi(z): z >= Phi^-1(1 - p - 0.001).
  auto threshold = [&](double p) {
    // For p = 0.3, q is 0.699 and the threshold about 0.52. For p = 1, q is negative and has no
    // quantile, so minus infinity makes the day wet whatever the deviate.
    const double q = 1.0 - p - 0.001;
    if (q <= 0.0) return -std::numeric_limits<double>::infinity();
    return boost::math::quantile(standard, std::min(q, 1.0 - 1e-15));
  };
  std::array<std::array<double, 2>, 12> ta{}, tb{};
  for (size_t m = 0; m < 12; ++m) {
    // The second index is the state of the day before: 0 takes the threshold after a dry day, 1
    // the one after a wet day.
    ta[m] = {threshold(a.pwd[m]), threshold(a.pww[m])};
    tb[m] = {threshold(b.pwd[m]), threshold(b.pww[m])};
  }
  int months[3];
  int count = 0;
  for (int m = 1; m <= 12; ++m)
    if (seasonHas(season, m) && count < 3) months[count++] = m;
  // The squares of rho and this weight add up to 1, so zb keeps unit variance and has correlation
  // rho with za. For rho = 0.6 the weight is 0.8.
  const double other = std::sqrt(std::max(0.0, 1.0 - rho * rho));
  int wa = 0, wb = 0;
  double sa = 0, sb = 0, sab = 0;
  for (long k = 0; k < days; ++k) {
    // The season's months take turns in blocks of 30 days: k = 0 to 29 uses the first, 30 to 59
    // the second, 60 to 89 the third, and 90 starts again with the first.
    const auto m = static_cast<size_t>(months[(k / 30) % count] - 1);
    // Adding 1 before scaling moves the draw from [0, 1) to (0, 1], so the logarithm below never
    // sees zero. The two uniforms become two independent normal deviates by the Box-Muller
    // transform.
    const double u1 = (static_cast<double>(stream.next()) + 1.0) * 0x1p-32;
    const double u2 = (static_cast<double>(stream.next()) + 1.0) * 0x1p-32;
    const double r = std::sqrt(-2.0 * std::log(u1));
    const double e1 = r * std::cos(6.283185307179586 * u2), e2 = r * std::sin(6.283185307179586 * u2);
    const double za = e1, zb = rho * e1 + other * e2;
    // On the right wa is still yesterday's state and picks the threshold; the assignment then
    // makes it today's. Both chains start dry.
    wa = za >= ta[m][static_cast<size_t>(wa)] ? 1 : 0;
    wb = zb >= tb[m][static_cast<size_t>(wb)] ? 1 : 0;
    sa += wa, sb += wb, sab += wa * wb;
  }
  const double n = static_cast<double>(days);
  const double pa = sa / n, pb = sb / n;
  const double v = pa * (1 - pa) * pb * (1 - pb);
  // If either chain stayed in one state throughout, the variance product is 0 and the correlation
  // is given as 0.
  return v > 0 ? (sab / n - pa * pb) / std::sqrt(v) : 0.0;
}

double latentOccurrenceCorrelation(const StationScores& a, const StationScores& b, int season, double target,
                                   long days) {
  double low = -0.99, high = 0.999;
  // The ends are tried first, because a target beyond what they reach has no solution inside the
  // interval. The nearer end is returned then.
  if (simulatedWetDryCorrelation(a, b, season, high, days) <= target) return high;
  if (simulatedWetDryCorrelation(a, b, season, low, days) >= target) return low;
  for (int step = 0; step < 20; ++step) {
    // The conditional picks which end of the interval is assigned: too low a correlation raises
    // `low`, otherwise `high` comes down. Twenty halvings of a width of 1.989 leave about 2e-6,
    // and each one costs a full simulation.
    const double mid = (low + high) / 2.0;
    (simulatedWetDryCorrelation(a, b, season, mid, days) < target ? low : high) = mid;
  }
  return (low + high) / 2.0;
}

SeasonalDependence seasonalDependence(const NetworkSeries& network, const std::vector<StationScores>& scores) {
  const int n = static_cast<int>(scores.size());
  SeasonalDependence d;
  for (int season = 0; season < kNetworkSeasons; ++season) {
    auto& m = d.matrices[static_cast<size_t>(season)];
    // The identity supplies the diagonal, so only pairs with a < b are estimated and then
    // mirrored.
    for (auto& x : m) x = CorrelationMatrix::identity(n);
    d.days[static_cast<size_t>(season)] = CorrelationMatrix::identity(n);
    for (int a = 0; a < n; ++a)
      for (int b = a + 1; b < n; ++b) {
        const StationScores& sa = scores[static_cast<size_t>(a)];
        const StationScores& sb = scores[static_cast<size_t>(b)];
        const Correlation wd = wetDryCorrelation(network, sa, sb, season);
        const double tmax = anomalyCorrelation(network, sa, sb, season, true).value;
        const double tmin = anomalyCorrelation(network, sa, sb, season, false).value;
        // The order here must match the variable index of the matrices: occurrence, amount,
        // residual. When one temperature correlation is NaN the other stands alone; when both are,
        // the entry is NaN.
        const double values[kSharedVariables] = {
            wd.value, amountCorrelation(network, sa, sb, season).value,
            std::isnan(tmax) ? tmin : std::isnan(tmin) ? tmax : (tmax + tmin) / 2.0};
        for (size_t v = 0; v < kSharedVariables; ++v) m[v].at(a, b) = m[v].at(b, a) = values[v];
        d.days[static_cast<size_t>(season)].at(a, b) = d.days[static_cast<size_t>(season)].at(b, a) =
            static_cast<double>(wd.days);
      }
  }
  return d;
}

double distanceKm(double lat1, double lon1, double lat2, double lon2) {
  constexpr double kRadian = 3.14159265358979323846 / 180.0;
  const double p1 = lat1 * kRadian, p2 = lat2 * kRadian;
  const double dp = p2 - p1, dl = (lon2 - lon1) * kRadian;
  // Longitudes need no wrapping: from 179 to -179 degrees dl is -358 degrees, and its half has the
  // same squared sine as 1 degree. The min below keeps rounding from pushing the arcsine's
  // argument above 1 for opposite points.
  const double h = std::sin(dp / 2) * std::sin(dp / 2) + std::cos(p1) * std::cos(p2) * std::sin(dl / 2) * std::sin(dl / 2);
  return 2.0 * 6371.0 * std::asin(std::min(1.0, std::sqrt(h)));
}

ArealStatistics arealStatistics(const NetworkSeries& network) {
  ArealStatistics a;
  const size_t stations = network.stations.size();
  double sum = 0, square = 0;
  long anyWet = 0, allDry = 0;
  int year = 0;
  long yearDays = 0;
  double yearMax = 0;
  // Called at each change of year and once after the loop, so the dates must be in order. The
  // first call finds no days counted and adds no maximum.
  auto closeYear = [&] {
    if (yearDays >= 330) a.annualMaxima.push_back(yearMax);
    yearDays = 0;
    yearMax = 0;
  };
  for (size_t k = 0; k < network.days(); ++k) {
    if (network.dates[k].year != year) {
      closeYear();
      year = network.dates[k].year;
    }
    double total = 0;
    bool complete = stations > 0, wet = false;
    for (const NetworkSeries::Station& s : network.stations) {
      const float p = s.precipitation[k];
      // One missing station drops the whole day, as a mean over the remaining stations would
      // describe a different area.
      if (std::isnan(p)) {
        complete = false;
        break;
      }
      total += static_cast<double>(p);
      // Wetness is judged station by station, not on the mean: 0.3 mm at one of four dry stations
      // gives a mean of 0.075 mm, yet the day counts as wet somewhere.
      wet = wet || p >= kWetDay;
    }
    if (!complete) continue;
    const double mean = total / static_cast<double>(stations);
    ++a.days;
    sum += mean;
    square += mean * mean;
    anyWet += wet;
    allDry += !wet;
    ++yearDays;
    yearMax = std::max(yearMax, mean);
  }
  // No change of year follows the last one, so it is closed here.
  closeYear();
  if (a.days == 0) return a;
  const double n = static_cast<double>(a.days);
  a.mean = sum / n;
  a.sd = a.days > 1 ? std::sqrt(std::max(0.0, (square - sum * sum / n) / (n - 1))) : 0.0;
  a.anyWetFraction = static_cast<double>(anyWet) / n;
  a.allDryFraction = static_cast<double>(allDry) / n;
  if (!a.annualMaxima.empty())
    a.meanAnnualMaximum = std::accumulate(a.annualMaxima.begin(), a.annualMaxima.end(), 0.0) /
                          static_cast<double>(a.annualMaxima.size());
  if (std::optional<GumbelFit> fit = fitGumbelByMoments(a.annualMaxima)) {
    a.returnLevel10 = gumbelReturnLevel(*fit, 10.0);
    a.returnLevel50 = gumbelReturnLevel(*fit, 50.0);
  }
  return a;
}

}  // namespace kova::stats
