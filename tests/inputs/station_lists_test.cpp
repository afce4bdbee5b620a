// Searches of the station lists, and the lines of a station missing from its list.

#include "inputs/station_lists.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/memory_files.h"
#include "support/run_directory.h"
#include "textio/memory_file_system.h"

namespace kova {
namespace {

using testing::memoryFile;
using testing::padded;

std::optional<std::string> nameOf(const std::optional<ListedName>& found) {
  if (!found) return std::nullopt;
  return found->name;
}

// A list search by number reads only number and name, so two-value lines do.
TEST(FindByNumber, TakesTheFirstMatch) {
  InputFile list = memoryFile("SITES.LST", {"3 THREE.DAT", "7 FIRST7.DAT 1.0 2.0", "7 SECOND7.DAT", "9 'NINE A.DAT'"});
  EXPECT_EQ(nameOf(findByNumber(list, 7)), padded("FIRST7.DAT", 20));
  EXPECT_EQ(nameOf(findByNumber(list, 3)), padded("THREE.DAT", 20)) << "the search starts again at the first line";
  EXPECT_EQ(nameOf(findByNumber(list, 9)), padded("NINE A.DAT", 20));
  EXPECT_EQ(findByNumber(list, 4), std::nullopt);
  EXPECT_EQ(nameOf(findByNumber(list, 3)), padded("THREE.DAT", 20)) << "a failed search leaves the list rewound";
}

// The line is where a message about the named file points.
TEST(FindByNumber, GivesTheLineOfTheEntry) {
  InputFile list = memoryFile("SITES.LST", {"3 THREE.DAT", "", "7 SEVEN.DAT", "8", "EIGHT.DAT"});
  EXPECT_EQ(findByNumber(list, 3)->line, 1);
  EXPECT_EQ(findByNumber(list, 7)->line, 3);
  EXPECT_EQ(findByNumber(list, 8)->line, 5) << "an entry over two lines: the line of its name";
}

TEST(FindByNumber, StopsAtAnUnreadableLine) {
  InputFile list = memoryFile("STATS.LST", {"1 ONE.DAT", "X BAD.DAT", "2 TWO.DAT"});
  EXPECT_EQ(findByNumber(list, 2), std::nullopt);
  EXPECT_EQ(nameOf(findByNumber(list, 1)), padded("ONE.DAT", 20));
}

TEST(StationLists, SearchesInAnEmptyListFindNothing) {
  InputFile empty = memoryFile("EMPTY.LST", {});
  EXPECT_EQ(findByNumber(empty, 1), std::nullopt);
  EXPECT_EQ(findNearest(empty, 45.0f, -93.0f), std::nullopt);
}

TEST(FindNearest, TiesGoToTheLaterEntry) {
  InputFile list = memoryFile("STATS.LST", {"1 SOUTH.DAT 44.00 -93.00", "2 NORTH.DAT 46.00 -93.00"});
  std::optional<ListedName> tie = findNearest(list, 45.0f, -93.0f);
  EXPECT_EQ(nameOf(tie), padded("NORTH.DAT", 20));
  EXPECT_EQ(tie->line, 2);
  EXPECT_EQ(nameOf(findNearest(list, 44.9f, -93.0f)), padded("SOUTH.DAT", 20)) << "the list was rewound";
}

TEST(FindNearest, UsesSquaredDegreesWithoutProjection) {
  // Distances squared from (60, 10): A 1.0 + 0 = 1.0, B 0 + 0.81 = 0.81,
  // C 0.25 + 0.64 = 0.89. A cosine factor on longitude would choose C.
  InputFile list = memoryFile("WIND.LST", {"1 A.DAT 61.0 10.0", "2 B.DAT 60.0 10.9", "3 C.DAT 60.5 10.8"});
  EXPECT_EQ(nameOf(findNearest(list, 60.0f, 10.0f)), padded("B.DAT", 20));
}

TEST(FindNearest, EndsAtAnUnreadableLine) {
  InputFile list = memoryFile("WIND.LST", {"1 FAR.DAT 10.0 10.0", "2 BAD.DAT north 10.0", "3 EXACT.DAT 45.0 -93.0"});
  EXPECT_EQ(nameOf(findNearest(list, 45.0f, -93.0f)), padded("FAR.DAT", 20));
  EXPECT_EQ(nameOf(findByNumber(list, 1)), padded("FAR.DAT", 20)) << "rewound after the unreadable line";
}

TEST(NotInList, ConsoleLinesKeepTheirTexts) {
  // The free-form integer takes eleven columns; the texts are fixed.
  EXPECT_EQ(siteNotInListLine(5), " SITE NO =           5 NOT IN SITE LIST FILE");
  EXPECT_EQ(statisticsNotInListLine(-6), " WPM1 NO =          -6 NOT IN WPM1 LIST FILE");
}

TEST(NotInList, WindLineGoesToTheSummary) {
  MemoryFileSystem files;
  OutputFile summary;
  summary.open("RUN.OUT", files);
  writeWindNotInList(summary, 42);
  summary.close();
  EXPECT_EQ(files.content("RUN.OUT"), "         WIND NO =       42NOT IN MO WIND LIST FILE\r\n");
}

}  // namespace
}  // namespace kova
