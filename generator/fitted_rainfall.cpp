#include "generator/fitted_rainfall.h"

#include <algorithm>
#include <cmath>

#include "generator/daily_loop.h"
#include "generator/precipitation.h"
#include "records/station_model.h"

namespace kova {
namespace {

constexpr float kWetDayThreshold = 0.1f;
// The least excess of a day's mean over the threshold, for a month whose
// statistics give next to no rain on its wet days.
constexpr float kLeastExcess = 0.01f;
// A uniform of exactly 0 would make an infinite amount.
constexpr float kSmallestUniform = 1e-7f;

float blend(const MonthlyValues& x, const InterpolationWeight& iw) {
  const float w = static_cast<float>(iw.weight);
  const float v = static_cast<float>(30 - iw.weight);
  return (x[iw.month] * w + x[iw.other] * v) / 30.0f;
}

// Series for x < shape + 1, Lentz's continued fraction above (Press et al.,
// Numerical Recipes, 6.2): both converge within these steps for the shapes
// a fit gives (0.05 and above).
constexpr int kGammaSteps = 500;
double gammaSeries(double a, double x) {
  double term = 1.0 / a, sum = term;
  for (int n = 1; n < kGammaSteps; ++n) {
    term *= x / (a + n);
    sum += term;
    if (std::fabs(term) < std::fabs(sum) * 1e-15) break;
  }
  return sum * std::exp(-x + a * std::log(x) - std::lgamma(a));
}
double gammaContinuedFraction(double a, double x) {
  constexpr double kTiny = 1e-300;
  double b = x + 1.0 - a, c = 1.0 / kTiny, d = 1.0 / b, h = d;
  for (int i = 1; i < kGammaSteps; ++i) {
    const double an = -i * (i - a);
    b += 2.0;
    d = an * d + b;
    if (std::fabs(d) < kTiny) d = kTiny;
    c = b + an / c;
    if (std::fabs(c) < kTiny) c = kTiny;
    d = 1.0 / d;
    const double delta = d * c;
    h *= delta;
    if (std::fabs(delta - 1.0) < 1e-15) break;
  }
  return std::exp(-x + a * std::log(x) - std::lgamma(a)) * h;
}

}  // namespace

double regularizedGammaP(double a, double x) {
  if (!(x > 0.0)) return 0.0;
  if (x < a + 1.0) return gammaSeries(a, x);
  return 1.0 - gammaContinuedFraction(a, x);
}

double gammaPInverse(double a, double p) {
  if (!(p > 0.0)) return 0.0;
  if (p >= 1.0) return HUGE_VAL;
  // Bracket, then Newton steps kept inside the bracket (bisection when a
  // step would leave it).
  double lo = 0.0, hi = std::max(1.0, a);
  while (regularizedGammaP(a, hi) < p) lo = hi, hi *= 2.0;
  double x = 0.5 * (lo + hi);
  const double logNorm = std::lgamma(a);
  for (int i = 0; i < 200; ++i) {
    const double f = regularizedGammaP(a, x) - p;
    if (f < 0.0) lo = x;
    else hi = x;
    const double density = std::exp((a - 1.0) * std::log(x) - x - logNorm);
    double next = density > 0.0 ? x - f / density : 0.5 * (lo + hi);
    if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
    if (std::fabs(next - x) <= 1e-14 * x || hi - lo <= 1e-14 * hi) return next;
    x = next;
  }
  return x;
}

float mixedExponentialDraw(const RainfallAmounts& a, float componentUniform, float amountUniform) {
  const float mean = componentUniform < a.weight ? a.smallMean : a.largeMean;
  return -std::log(std::max(amountUniform, kSmallestUniform)) * mean;
}

float gammaParetoDraw(const RainfallAmounts& a, float u) {
  const double body = 1.0 - double(a.tailShare);
  const double v = double(std::max(u, kSmallestUniform));
  if (v < body) {
    const double cut = regularizedGammaP(double(a.shape), double(a.threshold) / double(a.scale));
    return static_cast<float>(double(a.scale) * gammaPInverse(double(a.shape), v / body * cut));
  }
  const double q = std::min((v - body) / double(a.tailShare), 1.0 - 1e-9);
  const double xi = double(a.tailShape), sigma = double(a.tailScale);
  const double excess = std::fabs(xi) < 1e-6 ? -sigma * std::log1p(-q) : sigma / xi * (std::pow(1.0 - q, -xi) - 1.0);
  return static_cast<float>(double(a.threshold) + excess);
}

float mixedExponentialQuantile(const RainfallAmounts& a, float u) {
  const double p = std::min(double(std::max(u, kSmallestUniform)), 1.0 - 1e-9);
  const double w = double(a.weight), m1 = double(a.smallMean), m2 = double(a.largeMean);
  auto cdf = [&](double x) { return w * -std::expm1(-x / m1) + (1.0 - w) * -std::expm1(-x / m2); };
  // Every quantile up to 1 - 1e-9 lies below 21 times the larger mean.
  double lo = 0.0, hi = 21.0 * std::max(m1, m2);
  for (int i = 0; i < 80; ++i) {
    const double mid = 0.5 * (lo + hi);
    if (cdf(mid) < p) lo = mid;
    else hi = mid;
  }
  return static_cast<float>(0.5 * (lo + hi));
}

double amountsMean(const RainfallAmounts& a) {
  if (a.distribution == AmountDistribution::kMixedExponential)
    return double(a.weight) * double(a.smallMean) + (1.0 - double(a.weight)) * double(a.largeMean);
  const double k = double(a.shape), theta = double(a.scale), t = double(a.threshold) / theta;
  const double below = k * theta * regularizedGammaP(k + 1.0, t) / regularizedGammaP(k, t);
  const double above = double(a.threshold) + double(a.tailScale) / (1.0 - double(a.tailShape));
  return (1.0 - double(a.tailShare)) * below + double(a.tailShare) * above;
}

FittedRainfall::FittedRainfall(const StationRainfallModel& model, const StationParameters& station)
    : model_(model) {
  for (size_t s = 0; s < 4; ++s) means_[s] = static_cast<float>(amountsMean(model_.seasons[s]));
  for (int m = 1; m <= 12; ++m) wetDayMean_[m] = station.PRCP[m] / (station.DAYP[m] + 0.01f);
}

void FittedRainfall::generate(const DayParameters& day, const InterpolationWeight& weight, int month,
                              RandomStreams& streams, DailyWeather& weather) const {
  if (!drawWetDay(day, streams)) {
    weather.precipitation = 0.0f;
    weather.wetState = WetState::kDry;
    return;
  }
  wetDayAmount(weight, month, streams, weather);
}

void FittedRainfall::wetDayAmount(const InterpolationWeight& weight, int month, RandomStreams& streams,
                                  DailyWeather& weather) const {
  const size_t season = static_cast<size_t>(seasonOfCalendarMonth(month));
  const RainfallAmounts& a = model_.seasons[season];
  float y = 0.0f;
  if (a.distribution == AmountDistribution::kMixedExponential) {
    const float component = streams.nextUniform(RandomStreams::kRainAmountSlot);
    y = mixedExponentialDraw(a, component, streams.nextUniform(RandomStreams::kRainAmountSlot));
  } else {
    y = gammaParetoDraw(a, streams.nextUniform(RandomStreams::kRainAmountSlot));
  }
  const float excess = std::max(blend(wetDayMean_, weight) - kWetDayThreshold, kLeastExcess);
  weather.precipitation = kWetDayThreshold + excess * (y / means_[season]);
  weather.wetState = WetState::kWet;
}

void FittedRainfall::wetDayAmountOf(const InterpolationWeight& weight, int month, float u,
                                    DailyWeather& weather) const {
  const size_t season = static_cast<size_t>(seasonOfCalendarMonth(month));
  const RainfallAmounts& a = model_.seasons[season];
  const float y = a.distribution == AmountDistribution::kMixedExponential ? mixedExponentialQuantile(a, u)
                                                                          : gammaParetoDraw(a, u);
  const float excess = std::max(blend(wetDayMean_, weight) - kWetDayThreshold, kLeastExcess);
  weather.precipitation = kWetDayThreshold + excess * (y / means_[season]);
  weather.wetState = WetState::kWet;
}

}  // namespace kova
