#pragma once

#include <string>
#include <vector>

#include "records/realization.h"
#include "tools/stats/daily_output.h"

namespace kova::stats {

// A daily column written besides the .DLY's: reference evapotranspiration
// (export --et0) or one of the daily extra file's (kova --daily-extra).
struct ExtraColumn {
  std::string csvName, netcdfName;
  std::string standardName;  // CF standard name; empty where CF has none
  std::string units, cellMethods, longName;
  int decimals = 2;
  std::vector<std::optional<double>> values;  // one per day of the .DLY; empty where unknown
};

// One .DLY file with the station it belongs to.
struct ExportStation {
  std::string name;  // the run name
  float latitude = 0.0f, longitude = 0.0f, elevation = 0.0f;  // degrees north, degrees east, metres
  std::string positionSource;  // where the name and position were found
  DailyOutput daily;
  std::vector<ExtraColumn> extras;  // in the order they are written, after the .DLY's columns
  // The record of the file's run (the run named as the file) in the
  // KOVARUN.DAT beside it, when there is one: the working directory (as an
  // absolute path), the station numbers, the realization and the site
  // file's station name.
  struct RunRecord {
    std::string directory;
    int site = 0, statistics = 0, wind = 0;
    std::optional<Realization> realization;
    std::string stationName;
  };
  std::optional<RunRecord> run;
};

// Reads a .DLY file and finds its station: the name, latitude, longitude
// and elevation of the station trailer (day 15 of the first year), or, when
// the file has none (a run that started after 15 January), those of the
// site file of the run of the same name in the working directory that holds
// the file (KOVARUN.DAT, KOVAFILE.DAT, the site list). Throws StatsError
// when neither is there.
ExportStation readExportStation(const std::string& path);

// Whether the files are the members of one ensemble: two or more, of runs
// of one working directory with the same site, statistics and wind
// numbers, each naming a realization of 1 or more of one stream family,
// no two the same. Such files are realizations of one station, not
// stations.
bool isEnsemble(const std::vector<ExportStation>& stations);

// How each column of a .DLY file is exported.
struct ExportVariable {
  DailyColumn column;
  const char* csvName;        // column name with its unit
  const char* netcdfName;
  const char* standardName;   // CF standard name
  const char* units;          // UDUNITS
  const char* cellMethods;    // CF cell_methods over the day
  const char* longName;
};
// In export order: precipitation, maximum and minimum temperature,
// radiation, relative humidity, wind speed.
const std::vector<ExportVariable>& exportVariables();

// CSV with LF line ends: an ISO date column (after a station column when
// there are several files), then one column per variable with its unit in
// the name. Values are the .DLY's text; a field of asterisks is empty.
// The extra columns follow, empty where a value is unknown (their names
// are those of the first station).
std::string formatExportCsv(const std::vector<ExportStation>& stations);

// An APSIM weather file (.met) of one station, LF line ends: the
// [weather.met.weather] section, latitude, longitude, tav (the mean of the
// twelve monthly mean temperatures, (tmax + tmin) / 2 over all years) and
// amp (the largest monthly mean less the smallest), then the columns year,
// day (of the year), radn, maxt, mint and rain with the .DLY's values.
// Throws StatsError for a field kova wrote as asterisks: the format has no
// missing values.
std::string formatApsimMet(const ExportStation& station);

}  // namespace kova::stats
