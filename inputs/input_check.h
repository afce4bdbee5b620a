#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kova {

// What a look at the inputs of a working directory found: for every field
// of every fixed-column line, what a run reads from it and from which
// columns, and the warnings and errors about them.
//
// It follows the run control file as a run would, reading every station
// input a run would read, but it opens nothing for writing and creates no
// file: a file a run would create empty is reported missing instead.
struct InputCheck {
  enum class Severity { kWarning, kError };
  struct Finding {
    Severity severity;
    std::string where;  // "FILE, line N, columns a-b", "FILE, line N" or "FILE"
    std::string what;
  };

  std::vector<std::string> report;  // one line per field, file or run, in reading order
  std::vector<Finding> findings;

  int count(Severity severity) const;
  // 0 when clean, 1 with warnings only, 2 with errors.
  int exitStatus() const;
};

InputCheck checkInputs(const std::filesystem::path& directory);

}  // namespace kova
