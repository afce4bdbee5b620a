#pragma once

#include <filesystem>
#include <functional>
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
  // Where the report lines and findings go as they are found, when set; then
  // report and findings stay empty, and memory does not grow with the run
  // control file.
  std::function<void(const std::string& line)> onReport;
  std::function<void(const Finding& finding)> onFinding;
  int warnings = 0, errors = 0;

  int count(Severity severity) const;
  // 0 when clean, 1 with warnings only, 2 with errors.
  int exitStatus() const;
};

// `sinks`: an InputCheck whose onReport and onFinding, if set, are used.
InputCheck checkInputs(const std::filesystem::path& directory, InputCheck sinks = {});

}  // namespace kova
