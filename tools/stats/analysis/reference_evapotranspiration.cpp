/*
 * Turns one day's weather into grass ET0 in mm, through pure functions that share no state beyond
 * constants. penmanMonteith derives the sun's terms, pressure and vapour pressures itself, but
 * takes vapour pressure and 2 m wind as given, so vapourPressureFromMeanHumidity and windSpeedAt2m
 * belong before it. hargreaves expects extraterrestrial radiation from its caller, in the unit
 * solarDay returns.
 */
#include "tools/stats/analysis/reference_evapotranspiration.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kova::stats {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kSolarConstant = 0.0820;      // Gsc, MJ m-2 min-1
constexpr double kStefanBoltzmann = 4.903e-9;  // σ, MJ K-4 m-2 day-1
constexpr double kGrassAlbedo = 0.23;
constexpr double kLatentHeatInverse = 0.408;   // 1/λ: MJ m-2 to mm of water

}  // namespace

std::optional<Et0Method> parseEt0Method(const std::string& name) {
  if (name == "fao56") return Et0Method::kFao56;
  if (name == "hargreaves") return Et0Method::kHargreaves;
  return std::nullopt;
}

// Every value but kFao56 prints as "hargreaves", so a third method would need its own case here
// and in parseEt0Method.
const char* et0MethodName(Et0Method method) { return method == Et0Method::kFao56 ? "fao56" : "hargreaves"; }

double atmosphericPressure(double elevation) { return 101.3 * std::pow((293.0 - 0.0065 * elevation) / 293.0, 5.26); }

double psychrometricConstant(double pressure) { return 0.665e-3 * pressure; }

double saturationVapourPressure(double t) { return 0.6108 * std::exp(17.27 * t / (t + 237.3)); }

double vapourPressureSlope(double t) {
  const double shifted = t + 237.3;
  // The derivative of the exponential above: 17.27 * 237.3 is about 4098.
  return 4098.0 * saturationVapourPressure(t) / (shifted * shifted);
}

double meanSaturationVapourPressure(double tmax, double tmin) {
  // The curve is convex, so averaging its two ends gives more than its value at the mean
  // temperature.
  return (saturationVapourPressure(tmax) + saturationVapourPressure(tmin)) / 2.0;
}

double vapourPressureFromMeanHumidity(double humidity, double tmax, double tmin) {
  return humidity * meanSaturationVapourPressure(tmax, tmin);
}

SolarDay solarDay(double latitude, int dayOfYear) {
  SolarDay s{};
  const double phi = latitude * kPi / 180.0;
  const double j = static_cast<double>(dayOfYear);
  s.inverseDistance = 1.0 + 0.033 * std::cos(2.0 * kPi / 365.0 * j);
  s.declination = 0.409 * std::sin(2.0 * kPi / 365.0 * j - 1.39);
  // -tan φ tan δ leaves [-1, 1] beyond the polar circles: the sun then
  // never sets (ωs = π) or never rises (ωs = 0).
  const double x = std::clamp(-std::tan(phi) * std::tan(s.declination), -1.0, 1.0);
  s.sunsetAngle = std::acos(x);
  s.daylightHours = 24.0 / kPi * s.sunsetAngle;
  // The solar constant is per minute, hence the 24 * 60.
  s.extraterrestrial = 24.0 * 60.0 / kPi * kSolarConstant * s.inverseDistance *
                       (s.sunsetAngle * std::sin(phi) * std::sin(s.declination) +
                        std::cos(phi) * std::cos(s.declination) * std::sin(s.sunsetAngle));
  s.extraterrestrial = std::max(0.0, s.extraterrestrial);
  return s;
}

// The factor is about 1 at 2 m and 0.748 at 10 m, so 4 m/s at 10 m becomes about 3.
double windSpeedAt2m(double speed, double height) { return speed * 4.87 / std::log(67.8 * height - 5.42); }

Fao56Terms penmanMonteith(const Fao56Inputs& d) {
  Fao56Terms t{};
  t.sun = solarDay(d.latitude, d.dayOfYear);
  const double tmean = (d.tmax + d.tmin) / 2.0;  // eq. 9
  t.pressure = atmosphericPressure(d.elevation);
  t.gamma = psychrometricConstant(t.pressure);
  t.delta = vapourPressureSlope(tmean);
  t.es = meanSaturationVapourPressure(d.tmax, d.tmin);
  t.ea = d.actualVapourPressure;
  t.clearSky = (0.75 + 2e-5 * d.elevation) * t.sun.extraterrestrial;
  t.netShortwave = (1.0 - kGrassAlbedo) * d.radiation;
  const double relative = t.clearSky > 0.0 ? std::min(d.radiation / t.clearSky, 1.0) : 1.0;
  const double tmaxK = d.tmax + 273.16, tminK = d.tmin + 273.16;
  // Averages the fourth powers of the two extremes, not of their mean. The floor on ea only keeps
  // the root real; the vapour deficit below uses ea as given.
  t.netLongwave = kStefanBoltzmann * (std::pow(tmaxK, 4) + std::pow(tminK, 4)) / 2.0 *
                  (0.34 - 0.14 * std::sqrt(std::max(0.0, t.ea))) * (1.35 * relative - 0.35);
  t.netRadiation = t.netShortwave - t.netLongwave;
  const double u2 = d.windSpeed2m;
  // Without wind the second term vanishes, leaving 0.408 Δ Rn / (Δ + γ).
  t.et0 = (kLatentHeatInverse * t.delta * t.netRadiation + t.gamma * 900.0 / (tmean + 273.0) * u2 * (t.es - t.ea)) /
          (t.delta + t.gamma * (1.0 + 0.34 * u2));
  return t;
}

double hargreaves(double tmax, double tmin, double extraterrestrial) {
  const double tmean = (tmax + tmin) / 2.0;
  // For 30 and 14 °C with Ra 40: 0.0023 * 39.8 * 4 * 0.408 * 40, about 6.0 mm. A mean below -17.8
  // °C turns the result negative.
  return 0.0023 * (tmean + 17.8) * std::sqrt(std::max(0.0, tmax - tmin)) * kLatentHeatInverse * extraterrestrial;
}

}  // namespace kova::stats
