#pragma once

#include <array>
#include <string>

#include "textio/text_file.h"

namespace kova {

class Layout;

// The two control files of the working directory, found by fixed names: the
// run control file lists the runs, the file-list file names the three
// station lists.
inline constexpr const char* kRunControlFileName = "KOVARUN.DAT";
inline constexpr const char* kFileListFileName = "KOVAFILE.DAT";

// A file name taken from a fixed-width field, without leading and trailing blanks.
std::string trimmedName(const std::string& field);

// A file name read from a list or control file, and the line that gave it.
struct ListedName {
  std::string name;  // as read from its field, blanks included
  long line = 0;
};

// The layout of each record of the file-list file.
const Layout& fileListRecordLayout();

struct ListFileNames {
  ListedName site, statistics, wind;
};
// The three station list file names of the file-list file, lines 1 to 3.
ListFileNames readListNames(InputFile& fileList);

}  // namespace kova
