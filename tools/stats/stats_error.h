#pragma once

#include <stdexcept>
#include <string>

namespace kova::stats {

// A failure of kova-stats that stops the command: bad input (naming the file
// and line), an unwritable output or a bad command line. The tool never
// stops the process from inside the library; main() prints the message.
class StatsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "FILE, line N: WHAT", the form every input error takes.
inline StatsError inputError(const std::string& file, int line, const std::string& what) {
  return StatsError(file + ", line " + std::to_string(line) + ": " + what);
}

}  // namespace kova::stats
