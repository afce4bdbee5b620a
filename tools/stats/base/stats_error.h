#pragma once

#include <stdexcept>
#include <string>

#include "textio/stop.h"

namespace kova::stats {

// A failure of kova-stats that stops the command: bad input (naming the file
// and line), an unwritable output or a bad command line. The tool never
// stops the process from inside the library; main() prints the message.
// The status follows kova's: bad input (the default) and bad command lines
// exit with 2, failures of the system (a file that cannot be created,
// written or renamed, no memory) with 1.
class StatsError : public std::runtime_error {
 public:
  explicit StatsError(const std::string& what, ExitStatus status = ExitStatus::kBadInput)
      : std::runtime_error(what), status_(status) {}
  ExitStatus status() const { return status_; }

 private:
  ExitStatus status_;
};

// "FILE, line N: WHAT", the form every input error takes.
inline StatsError inputError(const std::string& file, int line, const std::string& what) {
  return StatsError(file + ", line " + std::to_string(line) + ": " + what);
}

// "FILE: WHAT (the system's reason)": a file the system would not create,
// write, read or rename. `error` is the errno value of the failure.
inline StatsError systemError(const std::string& file, const std::string& what, int error) {
  return StatsError(file + ": " + what + " (" + systemReason(error) + ")", ExitStatus::kSystemFailure);
}

}  // namespace kova::stats
