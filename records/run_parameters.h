#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "records/realization.h"

namespace kova {

inline constexpr int kRunNameLength = 20;
inline constexpr int kFileNameLength = 20;
inline constexpr int kTitleLength = 80;

// One record of the run control file. It persists from run to run: values a
// record leaves out keep the previous record's.
struct RunRecord {
  std::string runName = std::string(kRunNameLength, ' ');
  std::int32_t siteNumber = 0;
  std::int32_t statisticsNumber = 0;
  std::int32_t windNumber = 0;
  // The optional values after the wind number, on the record's last line;
  // none: the program's default realization.
  std::optional<Realization> realization;
};

// The run parameter line of the site file.
struct RunParameters {
  std::int32_t years = 0;
  std::int32_t beginYear = 0;
  std::int32_t beginMonth = 0;
  std::int32_t beginDay = 0;
  std::int32_t unused = 0;
  std::int32_t inputVariablesCode = 0;  // decimal digits of the measured variables; <= 0: all generated
  std::int32_t generatorCycles = 0;
  std::int32_t ignoreLeapYears = 0;     // > 0: every year has 365 days
  std::int32_t startDateCode = 0;       // beginYear * 10000 + beginMonth * 100 + beginDay
};

// The three title lines of the site file, 80 characters each.
using SiteTitles = std::array<std::string, 3>;

}  // namespace kova
