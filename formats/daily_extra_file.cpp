#include "formats/daily_extra_file.h"

namespace kova {

std::string dailyExtraFileName(const std::string& runName) {
  const size_t first = runName.find_first_not_of(' ');
  if (first == std::string::npos) return kDailyExtraExtension;
  return runName.substr(first, runName.find_last_not_of(' ') - first + 1) + kDailyExtraExtension;
}

}  // namespace kova
