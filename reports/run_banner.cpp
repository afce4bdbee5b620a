#include "reports/run_banner.h"

#include <ctime>
#include <string>

#include "textio/layout.h"

namespace kova {

RunClock recordRunStart() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

void RunBanner::write(OutputFile& summary, bool withInputFiles) const {
  static const Layout kVersionLine(std::string(R"(("1",/,T5,")") + std::string(kProgramVersion) +
                                    R"(",2X,3I4,2X,2(I2,":"),I2))");
  static const Layout kTitleLines("(/,(10X,A80))");
  static const Layout kFileName("(5X,A12)");
  kVersionLine.write(summary, clock.year, clock.month, clock.day, clock.hour, clock.minute, clock.second);
  kTitleLines.write(summary, titles[0], titles[1], titles[2]);
  kFileName.write(summary, siteFileName);
  if (withInputFiles) {
    kFileName.write(summary, statisticsFileName);
    kFileName.write(summary, windFileName);
  }
}

void writeErrorReportHeader(OutputFile& errors, const std::string& runName) {
  static const Layout kHeader("(A80)");
  kHeader.write(errors, runName);
}

}  // namespace kova
