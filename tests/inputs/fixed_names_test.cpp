// The file-list file and the names taken from fixed-width fields.

#include "inputs/fixed_names.h"

#include <gtest/gtest.h>

#include "support/memory_files.h"
#include "support/run_directory.h"

namespace kova {
namespace {

using testing::memoryFile;
using testing::padded;

TEST(FixedNames, ListNamesAreColumns11To30) {
  InputFile list = memoryFile("KOVAFILE.DAT", {"SITELIST  SITES.LST", "IGNORED...  MY STATS.LST         EXTRA",
                                               "0123456789WIND.LST"});
  ListFileNames names = readListNames(list);
  EXPECT_EQ(trimmedName(names.site.name), "SITES.LST");
  EXPECT_EQ(trimmedName(names.statistics.name), "MY STATS.LST");  // inner blank kept, column 31 on ignored
  EXPECT_EQ(trimmedName(names.wind.name), "WIND.LST");
  EXPECT_EQ(names.site.line, 1);
  EXPECT_EQ(names.statistics.line, 2);
  EXPECT_EQ(names.wind.line, 3);
}

TEST(FixedNames, TrimmedNameDropsOnlyOuterBlanks) {
  EXPECT_EQ(trimmedName(padded("  A B ", 20)), "A B");
  EXPECT_EQ(trimmedName(std::string(20, ' ')), "");
  EXPECT_EQ(trimmedName("X"), "X");
}

}  // namespace
}  // namespace kova
