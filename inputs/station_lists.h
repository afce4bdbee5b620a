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

// The console lines of a site or statistics number missing from its list.
std::string siteNotInListLine(int siteNumber);
std::string statisticsNotInListLine(int statisticsNumber);
// The summary report line of a wind number missing from its list.
void writeWindNotInList(OutputFile& summary, int windNumber);

}  // namespace kova
