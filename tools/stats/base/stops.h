#pragma once

#include <string>

#include "textio/stop.h"

namespace kova::stats {

// kova-stats stops as kova does (textio/stop.h): a Stop is thrown where the
// failure is found and caught once, by the subcommand dispatcher, which
// writes "kova-stats: MESSAGE" and returns the status. Nothing in the library
// writes the message or ends the process. Two kinds are its own:

// A bad command line: the dispatcher adds a pointer to the subcommand's
// --help, and the status is 2 like bad input.
class UsageError : public Stop {
 public:
  explicit UsageError(std::string what) : Stop(ExitStatus::kBadInput, std::move(what)) {}
};

// "FILE: WHAT (the system's reason)": a file the system would not create,
// write, read or rename. `error` is the errno value of the failure.
inline Stop systemError(const std::string& file, const std::string& what, int error) {
  return Stop::inFile(ExitStatus::kSystemFailure, file, what + " (" + systemReason(error) + ")");
}

}  // namespace kova::stats
