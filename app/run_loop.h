#pragma once

#include <functional>
#include <string>

#include "app/console.h"
#include "records/run_parameters.h"
#include "textio/file_system.h"

namespace kova {

// Whether this process makes the run of the given index (0 for the first
// record of the run control file); empty: every run.
using RunFilter = std::function<bool(int runIndex)>;

// Outputs a run writes only when asked for; without them every run writes
// what it always has.
struct RunOptions {
  bool dailyExtra = false;  // NAME.XDY: snowfall, snow water, snowmelt and EI by day
};

// The program: one run per record of the run control file until the record
// with site number 0, on the files of `files`. Runs the filter leaves out are
// read and passed over, and the next run made opens its output files afresh,
// as it would after that run.
//
// This is the one place a stop ends up: whatever fails below it, the
// outputs written so far are flushed and closed, the one message line goes
// to the console, and the status is returned (ExitStatus as an int): 0 only
// when every run was made and every output byte written.
//
// Runs whose record names no realization take `defaultRealization`.
int runProgram(FileSystem& files, const Console& console, const RunFilter& makesRun = {},
               const Realization& defaultRealization = {}, const RunOptions& options = {});
// The runs of the run control file generated together as the stations of
// the network that `networkFileName` describes (docs/network.md): day by
// day, a year at a time, with the network's latent correlations. Every run
// must be a station of the network and every station a run. Runs take the
// network realization (the one their records name, or
// `defaultRealization`); each keeps its own outputs, put in place together
// when the last station has ended.
int runNetworkProgram(FileSystem& files, const Console& console, const std::string& networkFileName,
                      const Realization& defaultRealization = {}, const RunOptions& options = {});
// On the disk, with the process's console.
int runProgram(const RunFilter& makesRun = {}, const Realization& defaultRealization = {},
               const RunOptions& options = {});

}  // namespace kova
