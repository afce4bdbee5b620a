#include "tools/stats/series/working_directory.h"

#include <filesystem>

#include "formats/list_files.h"
#include "inputs/run_record.h"
#include "textio/list_reader.h"
#include "textio/stop.h"
#include "textio/text_file.h"
#include "tools/stats/base/input_lines.h"

namespace kova::stats {

namespace {

std::string trimmedField(std::string s) {
  size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

std::string path(const std::string& directory, const std::string& name) {
  return (std::filesystem::path(directory) / name).string();
}

// kova opens a missing input file as an empty one; here it is an error.
void requireFile(const std::string& file) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) throw Stop(ExitStatus::kBadInput, file + ": no such file");
}

}  // namespace

void checkListName(const std::string& name, const std::string& what) {
  if (name.empty() || name.size() > kFileNameLength || name.find_first_of(" ,/'\"") != std::string::npos)
    throw Stop(ExitStatus::kBadInput,
               what + " '" + name +
                   "' cannot stand in a kova list: at most 20 characters, without blanks, commas, slashes or quotes");
}

std::string formatFileList(const ListNames& n) {
  return list_files::fileListRecord(list_files::kFileListLabels[0], n.site) +
         list_files::fileListRecord(list_files::kFileListLabels[1], n.statistics) +
         list_files::fileListRecord(list_files::kFileListLabels[2], n.wind);
}

ListNames readFileList(const std::string& directory) {
  const std::string file = path(directory, kFileListFileName);
  std::vector<std::string> lines = readInputLines(file);
  if (lines.size() < 3)
    throw Stop::atLine(ExitStatus::kBadInput, file, static_cast<int>(lines.size()) + 1,
                       "the file ends before its third record");
  auto name = [&](size_t i) {
    constexpr FieldColumns kName = list_files::kFileListNameColumns;
    std::string n = trimmedField(std::string(kName.in(lines[i])));
    if (n.empty())
      throw Stop::atLine(ExitStatus::kBadInput, file, static_cast<int>(i) + 1,
                         "no file name in columns " + std::to_string(kName.first) + "-" + std::to_string(kName.last()));
    return n;
  };
  return {name(0), name(1), name(2)};
}

std::string formatStationList(const std::vector<ListEntry>& entries) {
  std::string out;
  for (const ListEntry& e : entries) out += list_files::stationListEntry(e.number, e.fileName) + "\r\n";
  return out;
}

std::vector<ListEntry> readStationList(const std::string& file) {
  requireFile(file);
  InputFile input(file);
  ListReader reader(input);
  std::vector<ListEntry> entries;
  while (true) {
    std::int32_t number = 0;
    std::string name;
    if (!reader.read(number, FieldTarget(name, static_cast<int>(kFileNameLength))).ok()) return entries;
    entries.push_back({number, trimmedField(name)});
  }
}

std::optional<std::string> findEntry(const std::vector<ListEntry>& entries, int number) {
  for (const ListEntry& e : entries)
    if (e.number == number) return e.fileName;
  return std::nullopt;
}

std::string formatRunControl(const std::vector<RunEntry>& runs) {
  std::string out;
  for (const RunEntry& r : runs) out += list_files::runRecord(r.name, r.site, r.statistics, r.wind, r.realization);
  out += list_files::closingRunRecord("END");
  return out;
}

std::vector<RunEntry> readRunControl(const std::string& directory) {
  const std::string file = path(directory, kRunControlFileName);
  requireFile(file);
  InputFile input(file);
  std::vector<RunEntry> runs;
  RunRecord record;
  while (true) {
    ReadResult r = readRunRecord(input, record);
    if (!r.ok())
      throw Stop::atLine(
          ExitStatus::kBadInput, file, input.lineNumber(),
          r.condition == ReadCondition::kEndOfFile ? "the file ends before the record with site number 0" : r.detail);
    if (record.siteNumber == 0) return runs;
    runs.push_back({trimmedField(record.runName), record.siteNumber, record.statisticsNumber, record.windNumber,
                    record.realization});
  }
}

}  // namespace kova::stats
