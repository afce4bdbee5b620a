#pragma once

#include <optional>
#include <string>

namespace kova::stats {

// Daily grass reference evapotranspiration (ET0) after FAO Irrigation and
// Drainage Paper 56 (Allen, Pereira, Raes and Smith, 1998): the FAO
// Penman-Monteith equation (eq. 6) with the terms of chapter 3, and the
// Hargreaves-Samani equation (eq. 52) from temperatures alone.
//
// Computed in double: kova-stats turns finished series into inputs for
// other models, and nothing here feeds the generator, so none of kova's
// float rules apply. Equation numbers are those of the paper.

enum class Et0Method { kFao56, kHargreaves };

// "fao56" or "hargreaves"; empty for anything else.
std::optional<Et0Method> parseEt0Method(const std::string& name);
const char* et0MethodName(Et0Method method);

// Atmospheric pressure, kPa, at `elevation` m (eq. 7).
double atmosphericPressure(double elevation);
// Psychrometric constant, kPa/°C, at `pressure` kPa (eq. 8).
double psychrometricConstant(double pressure);
// Saturation vapour pressure e°(T), kPa (eq. 11).
double saturationVapourPressure(double temperature);
// Slope of the saturation vapour pressure curve at `temperature`, kPa/°C (eq. 13).
double vapourPressureSlope(double temperature);
// Mean saturation vapour pressure of a day, (e°(Tmax) + e°(Tmin)) / 2 (eq. 12).
double meanSaturationVapourPressure(double tmax, double tmin);
// Actual vapour pressure from the day's mean relative humidity, a fraction (eq. 19).
double vapourPressureFromMeanHumidity(double humidity, double tmax, double tmin);

// The sun's terms of a day of the year at a latitude (eqs. 21-25, 34).
struct SolarDay {
  double inverseDistance;  // dr
  double declination;      // δ, rad
  double sunsetAngle;      // ωs, rad
  double daylightHours;    // N
  double extraterrestrial;  // Ra, MJ m-2 day-1
};
// REQUIRES: -90 <= latitude <= 90, 1 <= dayOfYear <= 366. Beyond the polar
// circles ωs is held to 0 (polar night) or π (midnight sun).
SolarDay solarDay(double latitude, int dayOfYear);

// Wind speed at 2 m from one measured at `height` m over grass (eq. 47).
// REQUIRES: height > 0.08 m (the log profile's reach).
double windSpeedAt2m(double speed, double height);

// One day's inputs of the Penman-Monteith equation.
struct Fao56Inputs {
  double latitude = 0.0;   // degrees, north positive
  double elevation = 0.0;  // m
  int dayOfYear = 1;
  double tmax = 0.0, tmin = 0.0;      // °C
  double radiation = 0.0;             // Rs, MJ m-2 day-1
  double actualVapourPressure = 0.0;  // ea, kPa
  double windSpeed2m = 2.0;           // u2, m/s
};

// The equation's terms, for checking against the paper's worked examples.
struct Fao56Terms {
  SolarDay sun;
  double pressure, gamma, delta;  // P, γ, Δ
  double es, ea;                  // kPa
  double clearSky;                // Rso (eq. 37)
  double netShortwave;            // Rns (eq. 38, albedo 0.23)
  double netLongwave;             // Rnl (eq. 39)
  double netRadiation;            // Rn (eq. 40); G = 0 for a day (eq. 42)
  double et0;                     // mm/day
};

// Rs/Rso in eq. 39 is held to at most 1; on a day without sun (Rso = 0,
// polar night) it is taken as 1. ET0 is what the equation gives, negative
// too (dew): the paper sets no floor.
Fao56Terms penmanMonteith(const Fao56Inputs& day);

// Hargreaves-Samani, mm/day: 0.0023 (Tmean + 17.8) (Tmax - Tmin)^0.5 Ra,
// Ra as evaporation (× 0.408). A day with Tmin above Tmax gives 0 for the
// range term.
double hargreaves(double tmax, double tmin, double extraterrestrial);

}  // namespace kova::stats
