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

// The records of a text, without their CR LF (or LF) ends.
inline std::vector<std::string> recordsOf(const std::string& text) {
  std::vector<std::string> records;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string record = text.substr(start, end - start);
    if (!record.empty() && record.back() == '\r') record.pop_back();
    records.push_back(record);
    start = end + 1;
  }
  return records;
}

// An input file of `lines` held in memory.
inline InputFile memoryFile(const std::string& name, const std::vector<std::string>& lines) {
  return InputFile::fromText(name, crlfText(lines));
}

}  // namespace kova::testing
