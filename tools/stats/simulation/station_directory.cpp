#include "tools/stats/simulation/station_directory.h"

#include <cctype>
#include <cstdio>

#include "textio/layout.h"

namespace kova::stats {

namespace {

std::string line(std::string text, size_t width) {
  if (text.size() > width) text.resize(width);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text + "\r\n";
}

std::string degrees(double v, char positive, char negative) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f %c", v < 0 ? -v : v, v < 0 ? negative : positive);
  return text;
}

// A list file line: number, file name, latitude, longitude.
std::string listLine(const char* fileName, const SiteSetup& s) {
  char text[96];
  std::snprintf(text, sizeof text, "1 %s %.2f %.2f", fileName, s.latitude, s.longitude);
  return line(text, 80);
}

}  // namespace

std::string runNameProblem(const std::string& name) {
  if (name.empty()) return "is empty";
  if (name.size() > kLongestRunName) return "is longer than 20 characters";
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.'))
      return std::string("holds '") + c + "' (letters, digits, '-', '_' and '.' only)";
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
  std::string run;
  for (int v : {s.years, s.beginYear, 1, 1, 0, 0, s.generatorCycles, 0}) appendInteger(run, v, 4);
  out += line(run, 80);
  std::string site;
  for (double v : {s.latitude, s.longitude, 1.0, s.elevation, 10.0, 0.75, 1.3, 0.5})
    appendReal(site, static_cast<float>(v), 8, 2);
  out += line(site, 80);
  return out;
}

std::vector<WorkingDirectoryFile> formatWorkingDirectory(const SiteSetup& s, const std::string& statistics,
                                                         const std::string& wind) {
  std::vector<WorkingDirectoryFile> files;
  files.push_back({"KOVARUN.DAT", line("'" + s.runName + "' 1 1 1", 80) + line("'STOP' 0 0 0", 80)});
  files.push_back({"KOVAFILE.DAT", line(std::string("SITELIST  ") + kSiteListName, 30) +
                                       line(std::string("STATLIST  ") + kStatisticsListName, 30) +
                                       line(std::string("WINDLIST  ") + kWindListName, 30)});
  files.push_back({kSiteListName, listLine(kSiteFileName, s)});
  files.push_back({kStatisticsListName, listLine(kStatisticsFileName, s)});
  files.push_back({kWindListName, listLine(kWindFileName, s)});
  files.push_back({kSiteFileName, formatSiteFile(s)});
  files.push_back({kStatisticsFileName, statistics});
  files.push_back({kWindFileName, wind});
  return files;
}

}  // namespace kova::stats
