#pragma once

#include "records/latitude_terms.h"

namespace kova {

LatitudeTerms setLatitudeTerms(float latitudeDegrees);

struct SolarDay {
  float dayLength;     // hours
  float maxRadiation;  // maximum possible radiation, MJ/m2
};

// Day length and maximum possible radiation of a day of year.
SolarDay computeSolarDay(const LatitudeTerms& latitude, int dayOfYear);

}  // namespace kova
