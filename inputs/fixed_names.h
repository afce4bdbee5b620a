#pragma once

#include <array>
#include <string>

#include "formats/list_files.h"
#include "textio/text_file.h"

namespace kova {

// The control files of the working directory: formats/list_files.h.

// A file name taken from a fixed-width field, without leading and trailing blanks.
std::string trimmedName(const std::string& field);

// A file name read from a list or control file, and the line that gave it.
struct ListedName {
  std::string name;  // as read from its field, blanks included
  long line = 0;
};

struct ListFileNames {
  ListedName site, statistics, wind;
};
// The three station list file names of the file-list file, lines 1 to 3.
ListFileNames readListNames(InputFile& fileList);

}  // namespace kova
