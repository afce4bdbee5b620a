#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace kova::stats {

// kova's statuses: 1 a failure of the system (an output that cannot be
// created, written or renamed, no memory), 2 bad input or a bad command line.
inline constexpr int kExitSystemFailure = 1;
inline constexpr int kExitInputError = 2;
inline constexpr int kExitUsageError = 2;

// The kova-stats program without its process: `arguments` exclude the
// program name; reports go to `out`, warnings and errors to `err`. Returns
// the exit status.
int runStatsTool(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

// The process around runStatsTool, for main(): ignores SIGPIPE, so that a
// closed pipe on standard output is a write failure like any other, and
// SIGXFSZ, so that a file size limit fails a write with EFBIG (and a
// message) instead of ending the process unannounced. Standard output that
// could not be written ends with status 1 and one line on standard error.
int runStatsProgram(const std::vector<std::string>& arguments);

}  // namespace kova::stats
