#include "generator/solar_geometry.h"

#include <cmath>

namespace kova {

LatitudeTerms setLatitudeTerms(float latitudeDegrees) {
  float r = latitudeDegrees / 57.296f;
  return {std::sin(r), std::cos(r), std::tan(r)};
}

SolarDay computeSolarDay(const LatitudeTerms& latitude, int dayOfYear) {
  float d = static_cast<float>(dayOfYear);
  float declination = 0.4102f * std::sin((d - 80.25f) / 58.13f);
  float ch = -latitude.tanLat * std::tan(declination);
  float h;
  if (ch >= 1.0f) {
    h = 0.0f;  // the sun does not rise
  } else if (ch <= -1.0f) {
    h = 3.1416f;  // the sun does not set
  } else {
    h = std::acos(ch);
  }
  float dayLength = h * 7.72f;
  float e = std::sin((88.2f + d) / 58.13f);
  float maxRadiation = ((1.0f + 0.0335f * e) * 30.0f) *
                       ((latitude.cosLat * std::cos(declination)) * std::sin(h) +
                        (h * latitude.sinLat) * std::sin(declination));
  return {dayLength, maxRadiation};
}

SolarYear::SolarYear(const LatitudeTerms& latitude) : latitude_(latitude) {
  for (int d = 1; d <= kDays; ++d) days_[d] = computeSolarDay(latitude, d);
}

}  // namespace kova
