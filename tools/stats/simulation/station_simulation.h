#pragma once

#include <string>

#include "records/realization.h"
#include "tools/stats/series/observed_series.h"

namespace kova::stats {

// The station files a simulation reads, by path: the same files a kova run
// of the working directory reads.
struct StationFiles {
  std::string site;
  std::string statistics;
  std::string wind;
};

// Simulates `years` years of the station in memory, through kova's own
// readers, parameter preparation and generators, on `realization` (number
// 0: the streams of a run without one) and without generator cycles; the
// start date and the leap-year option come from the site file, `years`
// replaces the file's. REQUIRES: realizationProblem(realization, years) is
// empty. Every day is
// generated (measured data are not taken). The days are what the daily
// output file would hold: precipitation as recorded (snow included, 0 on a
// dry day), maximum and minimum temperature, radiation in MJ/m2, relative
// humidity and wind speed.
//
// The reports of the parameter preparation are discarded. A file kova
// cannot read stops the process as kova would; kova-stats only simulates
// files it has just written.
ObservedSeries simulateStation(const StationFiles& files, int years, const Realization& realization);

}  // namespace kova::stats
