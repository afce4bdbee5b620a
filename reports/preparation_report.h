#pragma once

#include "generator/parameter_preparation.h"
#include "records/station_parameters.h"

namespace kova {

class OutputFile;
struct RunBanner;

// The summary report's WEATHER DATA block of a prepared station, after a
// banner: the P5MX period, the measured variables, the wet-dry coefficient,
// the rainfall distribution, the rainfall corrections, the heat units and the
// table of average monthly values of a run of `years`.
void writeWeatherData(OutputFile& summary, const RunBanner& banner, const PreparationRecord& record,
                      const StationParameters& station, int years);

// The error report's lines of the preparation: the missing rainfall shape
// that chose the exponential distribution, each wet/dry correction (the
// probabilities as read, then as replaced), and the humidity of every month.
void writePreparationCorrections(OutputFile& errors, const PreparationRecord& record,
                                 const StationParameters& station);

}  // namespace kova
