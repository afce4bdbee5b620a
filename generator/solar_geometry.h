#pragma once

namespace kova {

// Sine, cosine and tangent of the station latitude, set once per run.
struct LatitudeTerms {
  float sinLat = 0.0f;
  float cosLat = 1.0f;
  float tanLat = 0.0f;
};

LatitudeTerms setLatitudeTerms(float latitudeDegrees);

struct SolarDay {
  float dayLength;     // hours
  float maxRadiation;  // maximum possible radiation, MJ/m2
};

// Day length and maximum possible radiation of a day of year.
SolarDay computeSolarDay(const LatitudeTerms& latitude, int dayOfYear);

}  // namespace kova
