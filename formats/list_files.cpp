#include "formats/list_files.h"

#include <cstdio>

#include "textio/layout.h"

namespace kova::list_files {

const Layout& fileListRecordLayout() {
  static const Layout kListName(kFileListNotation);
  return kListName;
}

std::string fileListRecord(std::string_view label, std::string_view name) {
  std::string record(label);
  record.resize(static_cast<size_t>(kFileListNameColumns.first - 1), ' ');
  return record + std::string(name) + "\r\n";
}

std::string stationListEntry(int number, std::string_view fileName) {
  return std::to_string(number) + " " + std::string(fileName);
}

std::string stationListEntry(int number, std::string_view fileName, double latitude, double longitude) {
  char position[64];
  std::snprintf(position, sizeof position, " %.2f %.2f", latitude, longitude);
  return stationListEntry(number, fileName) + position;
}

std::string runRecord(std::string_view name, int site, int statistics, int wind,
                      const std::optional<Realization>& realization) {
  std::string out = "'" + std::string(name) + "' " + std::to_string(site) + " " + std::to_string(statistics) + " " +
                    std::to_string(wind);
  if (realization) out += " " + std::to_string(realization->number) + " " + streamFamilyName(realization->family);
  return out + "\r\n";
}

std::string closingRunRecord(std::string_view name) { return runRecord(name, 0, 0, 0); }

}  // namespace kova::list_files
