#pragma once

#include "records/day_state.h"

namespace kova {

class OutputFile;

// The summary report's note that the measured daily weather file ended
// before the simulated day `clock` names: that day and every later one are
// generated.
void writeMeasuredFileEnded(OutputFile& summary, const SimulationClock& clock);

// The closing line of a run's error report: the counts of missing measured
// days, always 0 (missing values are drawn, not counted).
void writeMissingDays(OutputFile& errors);

}  // namespace kova
