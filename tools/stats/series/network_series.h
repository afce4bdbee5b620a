#pragma once

#include <string>
#include <vector>

#include "tools/stats/series/observed_series.h"

namespace kova::stats {

// The daily series of a network's stations on one calendar: day k of every
// station is the same date, a missing value is a NaN (a gap, never 0).
struct NetworkSeries {
  struct Station {
    std::string id;    // as the source names the station
    std::string name;
    double latitude = 0.0, longitude = 0.0, elevation = 0.0;
    std::vector<float> precipitation, tmax, tmin;  // mm, degrees C; by day
  };
  std::string source;
  Date first;
  std::vector<Date> dates;  // every day from first on
  std::vector<Station> stations;
  size_t days() const { return dates.size(); }
};

// The units of the values of a GHCN-Daily CSV: the NOAA Climate Data Online
// "daily summaries" CSV in metric units holds mm and degrees C; the
// GHCN-Daily "access" CSVs hold the raw integers, tenths of mm and tenths
// of degrees C.
enum class GhcnUnits { kMetric, kTenths };

// Reads a multi-station daily CSV in the GHCN-Daily layout: a header row
// naming at least STATION, NAME, LATITUDE, LONGITUDE, ELEVATION, DATE
// (YYYY-MM-DD), PRCP, TMAX and TMIN, in any order and with any other
// columns, then one row per station and date. A station's rows are in date
// order; stations may be interleaved. An empty value is a gap. Throws
// Stop "FILE, line N: station ID: ..." for a field that is no number
// or no date, a duplicated station-date, a date before the station's
// previous one, and a station whose position (LATITUDE, LONGITUDE,
// ELEVATION) changes.
NetworkSeries readGhcnNetwork(const std::string& path, GhcnUnits units);
NetworkSeries parseGhcnNetwork(const std::string& source, const std::string& text, GhcnUnits units);

// Single-station series (kova's daily outputs, or observed series) placed
// on one calendar spanning all of them.
NetworkSeries alignSeries(const std::vector<ObservedSeries>& series, const std::vector<std::string>& ids);

// A STATION value as kova's run name for it: letters, digits, '-', '_' and
// '.' kept, others made '_', at most 20 characters.
std::string networkRunName(const std::string& id);

// Days since 1 January 1 of the proleptic Gregorian calendar.
long dayNumber(const Date& date);

}  // namespace kova::stats
