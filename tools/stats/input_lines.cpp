#include "tools/stats/input_lines.h"

#include <filesystem>
#include <fstream>

#include "tools/stats/stats_error.h"

namespace kova::stats {

std::vector<std::string> readInputLines(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) throw StatsError(path + ": no such file");
  std::ifstream file(path, std::ios::binary);
  if (!file) throw StatsError(path + ": cannot open file");
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  if (file.bad()) throw StatsError(path + ": cannot read file");
  return lines;
}

}  // namespace kova::stats
