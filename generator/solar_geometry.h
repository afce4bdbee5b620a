#pragma once

#include "records/latitude_terms.h"
#include "records/one_based.h"

namespace kova {

LatitudeTerms setLatitudeTerms(float latitudeDegrees);

struct SolarDay {
  float dayLength;     // hours
  float maxRadiation;  // maximum possible radiation, MJ/m2
};

// Day length and maximum possible radiation of a day of year.
SolarDay computeSolarDay(const LatitudeTerms& latitude, int dayOfYear);

// The solar day of every day of year 1..366 at one latitude, computed once
// per run. Each entry is computeSolarDay's own result for that day, made by
// the same calls in the same floating-point mode as the daily loop would
// make them, so looking a day up gives exactly what computing it gives.
// Days outside 1..366 (a start date before the year's first day) are
// computed when asked for.
class SolarYear {
 public:
  explicit SolarYear(const LatitudeTerms& latitude);
  SolarDay day(int dayOfYear) const {
    if (dayOfYear < 1 || dayOfYear > kDays) return computeSolarDay(latitude_, dayOfYear);
    return days_[dayOfYear];
  }

 private:
  static constexpr int kDays = 366;
  LatitudeTerms latitude_;
  OneBased<SolarDay, kDays> days_;
};

}  // namespace kova
