#include "reports/daily_extra_record.h"

#include "textio/compiled_layout.h"

namespace kova {

std::string dailyExtraFileName(const std::string& runName) {
  const size_t first = runName.find_first_not_of(' ');
  if (first == std::string::npos) return kDailyExtraExtension;
  return runName.substr(first, runName.find_last_not_of(' ') - first + 1) + kDailyExtraExtension;
}

void writeDailyExtraRecord(OutputFile& file, const DailyExtraValues& d) {
  // 50 characters, as a plain .DLY record: the date, then four F9.2 fields
  // wide enough for a snow pack of many winters.
  static constexpr CompiledLayout<"(2X,3I4,4F9.2)"> kRecord;
  kRecord.write(file, d.year, d.month, d.dayOfMonth, d.snowfall, d.snowWater, d.snowMelt, d.ei);
}

}  // namespace kova
