#pragma once

#include <span>
#include <string_view>

#include "generator/random_streams.h"
#include "records/station_parameters.h"

namespace kova {

class OutputFile;
struct RunBanner;

// Turns the monthly statistics and site values into the generator's
// parameters: site defaults, measured-variable flags, the rainfall
// distribution and its calibration, corrected wet/dry probabilities,
// radiation, humidity, half-hour rainfall fraction and heat units. Writes the
// WEATHER DATA block and the parameter table; corrections go to `errors`.
// Draws only from the rain amount slot, which is seeded again afterwards.
void prepareParameters(StationParameters& station, int inputVariablesCode, int firstYearLeapFree, int years,
                       RandomStreams& streams, NormalSource& rainNormal, const RunBanner& banner, OutputFile& summary,
                       OutputFile& errors);

// Sets the input flags from the digits of the input-variables code and
// returns the labels of the inputs line, in the order the digits were taken.
struct InputVariables {
  std::string_view labels[4];
  int labelCount = 0;
};
InputVariables decodeInputVariables(int inputVariablesCode, StationParameters& station);

}  // namespace kova
