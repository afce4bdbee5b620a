#pragma once

#include <string>
#include <vector>

#include "tools/stats/series/observed_series.h"

namespace kova::stats {

// File names of a working directory made by `kova-stats init`.
inline constexpr const char* kSiteFileName = "STATION.SIT";
inline constexpr const char* kStatisticsFileName = "STATION.STA";
inline constexpr const char* kWindFileName = "STATION.WND";
inline constexpr const char* kSiteListName = "SITES.LST";
inline constexpr const char* kStatisticsListName = "STATS.LST";
inline constexpr const char* kWindListName = "WIND.LST";

// Everything of a station's site file and run record besides its statistics.
struct SiteSetup {
  std::string stationName;  // first title line
  std::string runName;      // names the output files: RUN.OUT, RUN.DLY, RUN.ERR
  std::string observedName; // the observations the statistics come from
  Date first, last;         // their period
  bool calibrated = false;
  double latitude = 0, longitude = 0, elevation = 0;  // degrees north, east; metres
  int years = 0;
  int beginYear = 0;
  int generatorCycles = 0;
};

// Limits init checks before it writes anything.
inline constexpr double kLatitudeLimit = 90.0;
inline constexpr double kLongitudeLimit = 180.0;
inline constexpr double kLowestElevation = -999.0;  // fits the site line's eight columns
inline constexpr double kHighestElevation = 9999.0;
inline constexpr int kLargestYearField = 9999;      // four columns
inline constexpr size_t kLongestRunName = 20;

// Why a run name cannot name kova's output files, or empty when it can:
// 1 to 20 letters, digits, '-', '_' or '.'.
std::string runNameProblem(const std::string& runName);

struct WorkingDirectoryFile {
  std::string name;
  std::string content;
};

// The site file (formats/site_file.h): three title lines, the run parameter
// line (years, begin year, month 1, day 1, 0, input code 0, generator
// cycles, leap years kept) and the site coordinates line (every value with
// its decimal point: latitude, longitude, half-hour rainfall adjustment 1.00, elevation,
// period of record 10.00, wet-dry coefficient 0.75, exponent 1.30, wind
// power 0.50).
std::string formatSiteFile(const SiteSetup& setup);

// The complete working directory: run control file (the one run and the
// terminating record), file-list file, the three list files, the site file
// and the given statistics and wind files.
std::vector<WorkingDirectoryFile> formatWorkingDirectory(const SiteSetup& setup, const std::string& statistics,
                                                         const std::string& wind);

}  // namespace kova::stats
