#pragma once

#include <string>

#include "tools/stats/series/export.h"

namespace kova::stats {

// DSSAT daily weather files (.WTH), as the DSSAT v4 documentation of the
// weather file lays them out (Hoogenboom et al., DSSAT v4.8 documentation,
// "Weather data file"; Hansen, Pickering and Jones, DSSAT v3 vol. 3-3,
// WeatherMan): a *WEATHER DATA line, a station line under
//   @ INSI      LAT     LONG  ELEV   TAV   AMP REFHT WNDHT
// and one line a day under @DATE SRAD TMAX TMIN RAIN WIND RHUM, every value
// right-aligned under the end of its column name, -99 where it is missing.

enum class DssatDates {
  kYearDay7,  // YYYYDDD: DSSAT v4.8 and later
  kYearDay5,  // YYDDD: every DSSAT version (v3, v4.x)
};

struct DssatOptions {
  DssatDates dates = DssatDates::kYearDay7;
  std::string insi;          // institute and site code, 4 characters; empty: from the station name
  double windHeight = 2.0;   // WNDHT, m
  bool withEt0 = false;      // an ETO column from the station's extra columns' first (export --et0)
};

// The four-character INSI of a station name: its first four letters and
// digits in capitals, padded with X.
std::string dssatInstituteSite(const std::string& stationName);

// TAV and AMP as DSSAT defines them: the mean of the twelve monthly means of
// the daily mean temperature, (Tmax + Tmin) / 2, over all years, and the
// warmest monthly mean less the coldest. Months without a day are left out.
// A pass over the records that keeps the twelve monthly sums.
struct DssatTemperatureTerms {
  double tav, amp;
};
DssatTemperatureTerms dssatTemperatureTerms(const ExportStation& station);

// The whole file of one station, a record at a time after the pass for
// TAV and AMP. WIND is the daily wind run, km/day (m/s × 86.4), RHUM the
// relative humidity in percent. With 5-digit dates a series of more than
// 100 years would repeat its dates, so it throws Stop instead.
void writeDssatWeather(const ExportStation& station, const DssatOptions& options, const ExportSink& sink);
std::string formatDssatWeather(const ExportStation& station, const DssatOptions& options);  // as one string

}  // namespace kova::stats
