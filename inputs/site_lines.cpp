#include "inputs/site_lines.h"

#include <cstdio>

#include "textio/layout.h"

namespace kova {

void readTitles(InputFile& site, SiteTitles& titles) {
  for (std::string& title : titles) site.require(site_file::titleLayout().read(site, FieldTarget(title, kTitleLength)));
}

void readRunParameters(InputFile& site, RunParameters& run) {
  site.require(site_file::runParameterLayout().read(site, run.years, run.beginYear, run.beginMonth, run.beginDay,
                                                    run.unused, run.inputVariablesCode, run.generatorCycles,
                                                    run.ignoreLeapYears));
  // The start month indexes the calendar tables, and the day of the year is
  // counted from the start day. A day past the end of its month is allowed:
  // it runs on into the next month.
  if (run.beginMonth < 1 || run.beginMonth > 12)
    site.stopAtLine(site.lineNumber(), "beginning month " + std::to_string(run.beginMonth) + " is not a month 1-12");
  if (run.beginDay < 1)
    site.stopAtLine(site.lineNumber(), "beginning day " + std::to_string(run.beginDay) + " is below 1");
  run.startDateCode = run.beginYear * 10000 + run.beginMonth * 100 + run.beginDay;
}

void readSiteCoordinates(InputFile& site, StationParameters& s) {
  site.require(site_file::coordinatesLayout().read(site, s.latitude, s.longitude, s.alphaAdjustment, s.elevation,
                                                   s.p5mxYears, s.BTA, s.EXPK, s.windPower));
  if (!(s.latitude >= -90.0f && s.latitude <= 90.0f)) {
    char shown[32];
    std::snprintf(shown, sizeof shown, "%g", static_cast<double>(s.latitude));
    site.stopAtLine(site.lineNumber(), std::string("latitude ") + shown + " is outside -90 to 90");
  }
}

ListedName readDailyWeatherFileName(InputFile& site) {
  std::string name(kFileNameLength, ' ');
  site.require(site_file::dailyWeatherFileNameLayout().read(site, FieldTarget(name, kFileNameLength)));
  return {name, site.lineNumber()};
}

}  // namespace kova
