/*
 * Builds the contents of a station's working directory as strings and leaves writing them to the
 * caller. One SiteSetup supplies the site file, the run record and the three list files, so name
 * and coordinates agree among them. The statistics and wind texts are passed through unchanged.
 * formatSiteFile puts its text through line(), which enforces the 80-column limit, and
 * runNameProblem is a separate check that the formatting functions do not call themselves.
 */
#include "tools/stats/simulation/station_directory.h"

#include <cctype>
#include <cstdio>

#include "formats/list_files.h"
#include "formats/site_file.h"
#include "textio/layout.h"

namespace kova::stats {

namespace {

// Cutting comes before the blanks are dropped, so blanks that end up last through the cut go too.
// The width does not count the line end.
std::string line(std::string text, size_t width) {
  if (text.size() > width) text.resize(width);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text + "\r\n";
}

// The sign becomes a letter: -33.5 with 'N' and 'S' gives "33.50 S". Zero takes the positive
// letter.
std::string degrees(double v, char positive, char negative) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f %c", v < 0 ? -v : v, v < 0 ? negative : positive);
  return text;
}

// A list file line: number, file name, latitude, longitude.
std::string listLine(const char* fileName, const SiteSetup& s) {
  // The entry number is 1 because each list holds just this one station.
  return line(list_files::stationListEntry(1, fileName, s.latitude, s.longitude), 80);
}

// A record as a layout writes it, without its line end.
std::string withoutLineEnd(std::string record) {
  // Lets line() trim the record and add the line end anew. The record must have at least those two
  // characters, as the unsigned size would otherwise wrap around.
  record.resize(record.size() - 2);
  return record;
}

}  // namespace

// Returns the first problem found, worded to follow the name in a message.
std::string runNameProblem(const std::string& name) {
  if (name.empty()) return "is empty";
  // The text spells out the limit, so it has to change together with kLongestRunName.
  if (name.size() > kLongestRunName) return "is longer than 20 characters";
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.'))
      return std::string("holds '") + c + "' (letters, digits, '-', '_' and '.' only)";
  // Both pass the character test above but stand for directories.
  if (name == "." || name == "..") return "is no file name";
  return {};
}

std::string formatSiteFile(const SiteSetup& s) {
  std::string out;
  out += line(s.stationName, 80);
  out += line("OBSERVED " + isoDate(s.first) + " TO " + isoDate(s.last) + " (" + s.observedName + ")" +
                  (s.calibrated ? ", CALIBRATED" : ", NOT CALIBRATED"),
              80);
  char title[160];
  std::snprintf(title, sizeof title, "LATITUDE %s, LONGITUDE %s, ELEVATION %.0f M; %d YEARS FROM %d",
                degrees(s.latitude, 'N', 'S').c_str(), degrees(s.longitude, 'E', 'W').c_str(), s.elevation, s.years,
                s.beginYear);
  out += line(title, 80);
  // The run starts on 1 January, generates every variable and counts leap years.
  const std::int32_t beginMonth = 1, beginDay = 1, unused = 0, inputVariablesCode = 0, ignoreLeapYears = 0;
  out += line(withoutLineEnd(site_file::runParameterLayout().formatValues(
                  static_cast<std::int32_t>(s.years), static_cast<std::int32_t>(s.beginYear), beginMonth, beginDay,
                  unused, inputVariablesCode, static_cast<std::int32_t>(s.generatorCycles), ignoreLeapYears)),
              80);
  // Alpha adjustment, P5MX record years, BTA, EXPK and wind power: kova's usual values.
  out += line(withoutLineEnd(site_file::coordinatesLayout().formatValues(
                  static_cast<float>(s.latitude), static_cast<float>(s.longitude), 1.0f,
                  static_cast<float>(s.elevation), 10.0f, 0.75f, 1.3f, 0.5f)),
              80);
  return out;
}

std::vector<WorkingDirectoryFile> formatWorkingDirectory(const SiteSetup& s, const std::string& statistics,
                                                         const std::string& wind) {
  std::vector<WorkingDirectoryFile> files;
  files.push_back(
      {kRunControlFileName, list_files::runRecord(s.runName, 1, 1, 1) + list_files::closingRunRecord("STOP")});
  // The labels go with the site, statistics and wind lists in this order. The names given here
  // must be those under which the lists are added below, which the shared constants ensure.
  files.push_back(
      {kFileListFileName, list_files::fileListRecord(list_files::kFileListLabels[0], kSiteListName) +
                              list_files::fileListRecord(list_files::kFileListLabels[1], kStatisticsListName) +
                              list_files::fileListRecord(list_files::kFileListLabels[2], kWindListName)});
  files.push_back({kSiteListName, listLine(kSiteFileName, s)});
  files.push_back({kStatisticsListName, listLine(kStatisticsFileName, s)});
  files.push_back({kWindListName, listLine(kWindFileName, s)});
  files.push_back({kSiteFileName, formatSiteFile(s)});
  files.push_back({kStatisticsFileName, statistics});
  files.push_back({kWindFileName, wind});
  return files;
}

}  // namespace kova::stats
