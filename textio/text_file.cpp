#include "textio/text_file.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace kova {

InputFile::InputFile(std::string name) { open(std::move(name)); }

void InputFile::open(std::string name) {
  close();
  name_ = std::move(name);
  std::ifstream in(name_, std::ios::binary);
  if (!in) {
    // A missing file is created empty. An existing file is only read, so a
    // read-only file opens as well.
    std::FILE* touch = std::fopen(name_.c_str(), "ab");
    if (touch == nullptr) stopProgram("kova: cannot open or create file " + name_);
    std::fclose(touch);
    in.open(name_, std::ios::binary);
    if (!in) stopProgram("kova: cannot open file " + name_);
  }
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    size_t stop = end == std::string::npos ? content.size() : end;
    size_t len = stop - start;
    if (len > 0 && content[start + len - 1] == '\r') --len;
    records_.emplace_back(content, start, len);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  open_ = true;
}

void InputFile::close() {
  records_.clear();
  next_ = 0;
  open_ = false;
}

bool InputFile::nextRecord(std::string_view& record) {
  if (next_ >= records_.size()) {
    next_ = records_.size();
    return false;
  }
  record = records_[next_++];
  return true;
}

void InputFile::require(const ReadResult& result) const {
  if (result.ok()) return;
  int line = result.condition == ReadCondition::kEndOfFile ? failingLineNumber() : lineNumber();
  stopAtLine(line, result.detail);
}

void InputFile::stopAtLine(int line, const std::string& what) const {
  stopProgram("kova: " + name_ + ", line " + std::to_string(line) + ": " + what);
}

void OutputFile::open(const std::string& name) {
  close();
  name_ = name;
  file_ = std::fopen(name.c_str(), "wb");
  if (file_ == nullptr) stopProgram("kova: cannot create file " + name);
  std::setvbuf(file_, nullptr, _IOFBF, 1 << 16);
}

void OutputFile::close() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
}

void OutputFile::writeRaw(std::string_view records) {
  std::fwrite(records.data(), 1, records.size(), file_);
}

void OutputFile::writeRecord(std::string_view record) {
  std::fwrite(record.data(), 1, record.size(), file_);
  std::fwrite("\r\n", 1, 2, file_);
}

void stopProgram(const std::string& message) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s\n", message.c_str());
  std::exit(kReadFailureExitStatus);
}

}  // namespace kova
