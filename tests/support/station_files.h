#pragma once

#include <string>
#include <vector>

#include "support/run_directory.h"

namespace kova::testing {

// The site file's run parameter line values, written in (20I4).
struct SiteRun {
  int years = 1;
  int beginYear = 1990;
  int beginMonth = 1;
  int beginDay = 1;
  int inputVariablesCode = 0;
  int generatorCycles = 0;
  int ignoreLeapYears = 0;
};

// A small but complete working directory: KOVAFILE.DAT, the three lists,
// site file SITE1.DAT, statistics STATS1.DAT and wind WIND1.DAT of a
// temperate station at 45 N, -93 E; the run control file is the caller's.
void writeStation(const RunDirectory& dir, const SiteRun& run, const std::string& dailyWeatherFile = "");

// Twelve values in a line of `width`-column fields with two decimals.
std::string monthlyLine(const std::vector<float>& values, int width);

// The wide-layout statistics lines of the standard station (lines 1-16).
std::vector<std::string> standardStatistics();

}  // namespace kova::testing
