#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "formats/field_columns.h"
#include "records/realization.h"

// The control files of a working directory, found by fixed names: the run
// control file lists the runs, the file-list file names the three station
// lists, and each station list names the files of its stations. For
// kova's readers (inputs/fixed_names.h, inputs/run_record.h,
// inputs/station_lists.h), the shard planner, kova --check and kova-stats,
// which writes them.
namespace kova {

class Layout;

inline constexpr const char* kRunControlFileName = "KOVARUN.DAT";
inline constexpr const char* kFileListFileName = "KOVAFILE.DAT";

namespace list_files {

// The file-list file: three records, site list, statistics list and wind
// list, each a label and the name in a fixed field.
inline constexpr std::string_view kFileListNotation = "(10X,A20)";
inline constexpr FieldColumns kFileListNameColumns = formats::fieldColumns(kFileListNotation, 0);
inline constexpr const char* kFileListLabels[3] = {"SITELIST", "STATLIST", "WINDLIST"};
const Layout& fileListRecordLayout();
// One record of the file-list file, ended by CR LF: `label` (one of
// kFileListLabels) and the name in its columns.
std::string fileListRecord(std::string_view label, std::string_view name);

// A station list entry is free-form: number, file name (20 characters, as
// read) and, for the nearest-station search, latitude and longitude.
// A line of an entry, without its line end.
std::string stationListEntry(int number, std::string_view fileName);
std::string stationListEntry(int number, std::string_view fileName, double latitude, double longitude);

// A run control record is free-form: the quoted run name (20 characters),
// the site, statistics and wind numbers and, optionally, the realization
// and its stream family; the record with site number 0 ends the runs.
// A record, ended by CR LF.
std::string runRecord(std::string_view name, int site, int statistics, int wind,
                      const std::optional<Realization>& realization = std::nullopt);
// The closing record, ended by CR LF.
std::string closingRunRecord(std::string_view name);

}  // namespace list_files
}  // namespace kova
