#pragma once

#include <functional>

namespace kova {

// Whether this process makes the run of the given index (0 for the first
// record of the run control file); empty: every run.
using RunFilter = std::function<bool(int runIndex)>;

// The program: start-up, one run per record of the run control file until
// the record with site number 0, then End. Returns the exit status. Runs the
// filter leaves out are read and passed over, and the next run made opens
// its output files afresh, as it would after that run.
int runProgram(const RunFilter& makesRun = {});

}  // namespace kova
