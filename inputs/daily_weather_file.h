#pragma once

#include "records/day_state.h"
#include "records/run_parameters.h"
#include "textio/text_file.h"

namespace kova {

class OutputFile;

// Positions the measured daily weather file so that its next record is the
// start date's. Sets inputVariablesCode to 0 (everything generated) when the
// file ends before the start date is reached.
void seekStartDate(InputFile& file, RunParameters& run);

// Reads the next record into radiation, tmax, tmin, precipitation,
// relativeHumidity and windSpeed. At the end of the file (or an unreadable
// field) it writes the switch message for the simulated day `clock` names,
// sets inputVariablesCode to 0 and returns false.
bool readMeasuredDay(InputFile& file, const SimulationClock& clock, DailyWeather& weather, int& inputVariablesCode,
                     OutputFile& summary);

}  // namespace kova
