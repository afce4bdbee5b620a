#pragma once

#include <optional>
#include <string>
#include <vector>

#include "records/realization.h"

namespace kova::stats {

// The control files of a kova working directory, as kova-stats writes and
// edits them: the file-list file, the station lists and the run control
// file. Names in them are at most 20 characters.
inline constexpr size_t kFileNameLength = 20;
inline constexpr size_t kRunNameLength = 20;

struct ListNames {
  std::string site, statistics, wind;
};

struct ListEntry {
  int number = 0;
  std::string fileName;
};

struct RunEntry {
  std::string name;
  int site = 0, statistics = 0, wind = 0;
  // The realization the record names after the wind number; none: the
  // record names none (the run takes kova's default).
  std::optional<Realization> realization;
};

// KOVAFILE.DAT: three records, the names in their columns (formats/list_files.h).
std::string formatFileList(const ListNames& names);
ListNames readFileList(const std::string& directory);

// A station list: "number name" per line.
std::string formatStationList(const std::vector<ListEntry>& entries);
// Every entry of a list, as a search by number reads them (number and name
// of each line), up to the end or the first line that cannot be read.
std::vector<ListEntry> readStationList(const std::string& path);
std::optional<std::string> findEntry(const std::vector<ListEntry>& entries, int number);

// KOVARUN.DAT: one quoted run record per line and the closing record with
// site number 0; a run with a realization has its number and stream family
// after the wind number.
std::string formatRunControl(const std::vector<RunEntry>& runs);
// The run records up to (not including) the one with site number 0, read
// as kova reads them (realizations included). Throws Stop when the
// file ends before that record or a record cannot be read.
std::vector<RunEntry> readRunControl(const std::string& directory);

// Throws Stop when `name` cannot stand in a list or run file: empty,
// longer than 20 characters, or holding a blank, comma, slash or quote.
void checkListName(const std::string& name, const std::string& what);

}  // namespace kova::stats
