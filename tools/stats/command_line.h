#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace kova::stats {

inline constexpr int kExitInputError = 1;
inline constexpr int kExitUsageError = 2;

// The kova-stats program without its process: `arguments` exclude the
// program name; reports go to `out`, warnings and errors to `err`. Returns
// the exit status.
int runStatsTool(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace kova::stats
