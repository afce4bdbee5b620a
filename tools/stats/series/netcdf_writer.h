#pragma once

#include <string>
#include <vector>

#include "tools/stats/series/export.h"

namespace kova::stats {

// Whether this build has the netCDF library (Debian libnetcdf-dev). Without
// it writeNetcdf throws Stop saying so.
bool netcdfSupported();

// Writes the stations' daily series as a CF-1.8 netCDF file (classic
// format): a time coordinate in days since the first date with daily bounds,
// a station dimension when there are several stations (their series then
// share the union of their dates) or, for the members of an ensemble
// (isEnsemble), a realization dimension with its integer coordinate
// (standard name realization) and the members' run names, the station
// then given once; station name, latitude, longitude and
// elevation, and one variable per .DLY column with its standard name,
// units, cell methods and _FillValue; asterisk fields and days a station
// does not have hold the fill value. Written whole through a temporary file.
// `history` is the command that made the file.
void writeNetcdf(const std::string& path, const std::vector<ExportStation>& stations, const std::string& history);

// The fill value of every data variable (netCDF's default float fill).
inline constexpr float kNetcdfFill = 9.96920997e+36f;

}  // namespace kova::stats
