#pragma once

#include <string>
#include <string_view>

#include "records/run_parameters.h"

namespace kova {

class OutputFile;

// The program and its version as the banner's version line shows them.
inline constexpr std::string_view kProgramVersion = "KOVA v.0722";

// Local date and time at the start of a run.
struct RunClock {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
RunClock recordRunStart();

// The header of every page-like section of the summary report: page mark,
// version line with the run's start time, the site titles and the names of
// the station's input files (20-character texts; 12 are shown).
struct RunBanner {
  RunClock clock;
  SiteTitles titles{std::string(kTitleLength, ' '), std::string(kTitleLength, ' '), std::string(kTitleLength, ' ')};
  std::string siteFileName = std::string(kFileNameLength, ' ');
  std::string statisticsFileName = std::string(kFileNameLength, ' ');
  std::string windFileName = std::string(kFileNameLength, ' ');

  void write(OutputFile& summary, bool withInputFiles) const;
};

// First line of the error report: the right-adjusted run name ending in column 80.
void writeErrorReportHeader(OutputFile& errors, const std::string& runName);

}  // namespace kova
