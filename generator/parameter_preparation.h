#pragma once

#include "generator/random_streams.h"
#include "records/one_based.h"
#include "records/station_parameters.h"

namespace kova {

// The measured variables of a run, decoded from the digits of its
// input-variables code, lowest digit first: at most four digits are taken,
// and a 0 ends them. Digits 1..5 name a MeasuredVariable; `listed` keeps the
// digits other than 1 in the order taken (above 5 they are listed as
// humidity and name no variable).
struct InputVariables {
  int listed[4] = {};
  int listedCount = 0;
};
InputVariables decodeInputVariables(int inputVariablesCode, StationParameters& station);

// A month whose wet/dry probabilities were inconsistent (PW/W not above
// PW/D, or PW/D not above 0) and were replaced from the wet-day count.
struct WetDryCorrection {
  bool made = false;
  float readPWD = 0.0f, readPWW = 0.0f;  // as read
  float PWD = 0.0f, PWW = 0.0f;          // as replaced
  float DAYP = 0.0f;                     // the wet days the replacement used
};

// What the preparation decided and corrected besides the derived values
// (those are in StationParameters): what the reports write about it.
struct PreparationRecord {
  bool allGenerated = true;  // no measured variable (a code of 0 or less)
  InputVariables inputs;
  // The exponential distribution is chosen when a month's rainfall standard
  // deviation or skew is missing: the first such month and its two values.
  int missingShapeMonth = 0;
  float missingSDRF = 0.0f, missingSKRF = 0.0f;
  OneBased<WetDryCorrection, 12> wetDry;
};

// Turns the monthly statistics and site values into the generator's
// parameters, in this order: site defaults and corrections, measured-variable
// flags, the rainfall distribution, the monthly derivations (solar values,
// deviations, wet/dry probabilities, wet-day rainfall and radiation), the
// rainfall calibration, month-start temperatures and whole-year values,
// humidity, half-hour rainfall and heat units. Draws only from the rain
// amount slot, which is seeded again afterwards. Writes nothing: the
// returned record and the station hold everything the reports show.
PreparationRecord prepareParameters(StationParameters& station, int inputVariablesCode, int firstYearLeapFree,
                                    RandomStreams& streams, NormalSource& rainNormal);

}  // namespace kova
