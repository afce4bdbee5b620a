#pragma once

#include "records/measured_day.h"
#include "records/run_parameters.h"
#include "textio/text_file.h"

namespace kova {

// Positions the measured daily weather file so that its next record is the
// start date's. Sets inputVariablesCode to 0 (everything generated) when the
// file ends before the start date is reached.
void seekStartDate(InputFile& file, RunParameters& run);

// Reads the next record. False at the end of the file or at a record that
// cannot be read: the run then generates every later day.
bool readMeasuredDay(InputFile& file, MeasuredDay& day);

}  // namespace kova
