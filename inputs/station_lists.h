#pragma once

#include <optional>
#include <string>

#include "inputs/fixed_names.h"
#include "textio/text_file.h"

namespace kova {

// Searches of the three station lists (site, monthly statistics, monthly
// wind). Each entry is a free-form line: number, 20-character file name and,
// for the nearest-station search, latitude and longitude. Both searches
// leave the list rewound.

// The first entry with `number`; none when the list ends or an entry cannot
// be read before one matches. The name keeps its 20 characters.
std::optional<ListedName> findByNumber(InputFile& list, int number);

inline constexpr float kNoStationDistance = 1e20f;
// The entry nearest to (latitude, longitude), ties to the later entry; none
// when the list yields no entry.
std::optional<ListedName> findNearest(InputFile& list, float latitude, float longitude);

// How a run record's statistics or wind number picks its file: a number
// looks it up, 0 takes the nearest station, and for wind -1 keeps the
// previous run's file without reading the list.
enum class StationPick { kByNumber, kNearest, kPrevious };
inline StationPick statisticsPick(int statisticsNumber) {
  return statisticsNumber == 0 ? StationPick::kNearest : StationPick::kByNumber;
}
inline StationPick windPick(int windNumber) {
  if (windNumber == -1) return StationPick::kPrevious;
  return windNumber == 0 ? StationPick::kNearest : StationPick::kByNumber;
}

// The file a run ends up with, the list rewound: by number, the entry found
// (none when the number is not listed); nearest, the nearest entry, or the
// previous run's file when the list yields none; previous, the previous
// run's file.
std::optional<ListedName> chooseStationFile(InputFile& list, StationPick pick, int number, float latitude,
                                            float longitude, const std::optional<ListedName>& previous);

// The console lines of a site or statistics number missing from its list.
std::string siteNotInListLine(int siteNumber);
std::string statisticsNotInListLine(int statisticsNumber);
// The summary report line of a wind number missing from its list.
void writeWindNotInList(OutputFile& summary, int windNumber);

}  // namespace kova
