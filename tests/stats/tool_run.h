#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "tools/stats/commands/command_line.h"

namespace kova::stats {

// What one kova-stats command line gave, run in this process.
struct ToolRun {
  int status;
  std::string out, err;
};

inline ToolRun runTool(const std::vector<std::string>& arguments) {
  std::ostringstream out, err;
  int status = runStatsTool(arguments, out, err);
  return {status, out.str(), err.str()};
}

}  // namespace kova::stats
