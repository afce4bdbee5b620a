#include "tools/stats/series/csv_station_position.h"

#include <array>
#include <cctype>
#include <cstdlib>
#include <fstream>

#include "textio/stop.h"
#include "tools/stats/series/csv_reader.h"

namespace kova::stats {

namespace {

std::string trimmedLower(const std::string& text) {
  const size_t a = text.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  std::string s = text.substr(a, text.find_last_not_of(" \t") - a + 1);
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A row can only be taken once its record is whole: a quoted field may
// run over a line end, so lines are added until the text splits cleanly.
constexpr int kMostLinesSearched = 100000;

}  // namespace

std::optional<CsvStationPosition> readCsvStationPosition(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  static const std::array<const char*, 3> kNames = {"latitude", "longitude", "elevation"};
  std::array<int, 3> column = {-1, -1, -1};
  bool haveHeader = false;
  std::string pending, line;
  int pendingStart = 1, lineNumber = 0;
  while (lineNumber < kMostLinesSearched && std::getline(in, line)) {
    ++lineNumber;
    pending += line + "\n";
    std::vector<CsvRecord> records;
    try {
      records = splitCsvRecords(pending, path);
    } catch (const Stop&) {
      continue;  // a quoted field still open: take the next line too
    }
    const int start = pendingStart;
    pending.clear();
    pendingStart = lineNumber + 1;
    if (records.empty()) continue;
    const CsvRecord& r = records.front();
    if (!haveHeader) {
      if (r.fields.size() < 2) return std::nullopt;  // no comma: not a CSV with columns
      haveHeader = true;
      for (size_t i = 0; i < r.fields.size(); ++i)
        for (size_t k = 0; k < kNames.size(); ++k)
          if (trimmedLower(r.fields[i]) == kNames[k]) column[k] = static_cast<int>(i);
      if (column[0] < 0 && column[1] < 0 && column[2] < 0) return std::nullopt;
      continue;
    }
    CsvStationPosition p;
    p.line = start;
    std::array<std::optional<double>*, 3> slots = {&p.latitude, &p.longitude, &p.elevation};
    for (size_t k = 0; k < kNames.size(); ++k) {
      if (column[k] < 0 || static_cast<size_t>(column[k]) >= r.fields.size()) continue;
      const std::string text = trimmedLower(r.fields[static_cast<size_t>(column[k])]);
      if (text.empty()) continue;
      char* end = nullptr;
      const double v = std::strtod(text.c_str(), &end);
      if (end == text.c_str() || *end != '\0')
        throw Stop::atLine(ExitStatus::kBadInput, path, start,
                           std::string("column ") + kNames[k] + " holds '" + text + "', not a number");
      *slots[k] = v;
    }
    if (p.latitude || p.longitude || p.elevation) return p;
  }
  return std::nullopt;
}

}  // namespace kova::stats
