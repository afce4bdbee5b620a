#pragma once

#include <string>

#include "records/measured_day.h"
#include "records/run_parameters.h"
#include "textio/text_file.h"

namespace kova {

// Positions the measured daily weather file so that its next record is the
// start date's. When the file ends before the start date is reached, sets
// inputVariablesCode to 0 (everything generated) and returns false: the
// caller shows startDateBeyondFileLine() on the console. The record's
// layouts are formats/daily_record.h's.

bool seekStartDate(InputFile& file, RunParameters& run);
std::string startDateBeyondFileLine();

// Reads the next record. False at the end of the file or at a record that
// cannot be read: the run then generates every later day. A record that
// cannot be read is also reported through the file's warning sink.
bool readMeasuredDay(InputFile& file, MeasuredDay& day);

}  // namespace kova
