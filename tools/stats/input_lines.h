#pragma once

#include <string>
#include <vector>

namespace kova::stats {

// The lines of a text file without their line ends (LF or CR LF). Throws
// StatsError naming the file when it is missing or cannot be read; unlike
// kova's own input files, a missing file is never created.
std::vector<std::string> readInputLines(const std::string& path);

}  // namespace kova::stats
