#pragma once

#include <string>
#include <vector>

#include "textio/text_file.h"

namespace kova::testing {

// The lines, each ended by CR LF, as one text.
inline std::string crlfText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// An input file of `lines` held in memory.
inline InputFile memoryFile(const std::string& name, const std::vector<std::string>& lines) {
  return InputFile::fromText(name, crlfText(lines));
}

}  // namespace kova::testing
