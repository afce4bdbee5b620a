#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "textio/read_status.h"

namespace kova {

// A text file read record by record. The whole file is loaded when it is
// opened, so rewinding (list searches, the measured daily weather file) and
// stepping back over the record just read (the layout probe) are cheap.
// Opening a missing file creates it empty, so it reads as an empty file.
class InputFile {
 public:
  InputFile() = default;
  explicit InputFile(std::string name);

  // REQUIRES: name without leading or trailing blanks.
  void open(std::string name);
  void close();
  bool isOpen() const { return open_; }
  const std::string& name() const { return name_; }

  // Next record without its line end; false at end of file.
  bool nextRecord(std::string_view& record);
  void rewind() { next_ = 0; }
  // Go back to the start of the record just read.
  void backspace() {
    if (next_ > 0) --next_;
  }
  // Number (from 1) of the record a read is at: the last one taken, or the
  // one after the end when the read ran out of records.
  int lineNumber() const { return static_cast<int>(next_ == 0 ? 1 : next_); }
  int failingLineNumber() const { return static_cast<int>(next_ + 1); }

  // Stops the program with a message naming this file unless `result` is ok.
  void require(const ReadResult& result) const;
  // Stops the program: "kova: NAME, line N: what".
  [[noreturn]] void stopAtLine(int line, const std::string& what) const;

 private:
  std::string name_;
  std::vector<std::string> records_;
  size_t next_ = 0;
  bool open_ = false;
};

// A text file written record by record, each record ended by CR LF.
// Opening replaces an existing file. Writes are buffered by stdio; every
// buffered record reaches the file when the file is closed, and when the
// program stops through std::exit.
class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile() { close(); }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void open(const std::string& name);
  void close();
  bool isOpen() const { return file_ != nullptr; }
  const std::string& name() const { return name_; }

  // `records`: zero or more records, each already ended by CR LF.
  void writeRaw(std::string_view records);
  void writeRecord(std::string_view record);
  // A buffer for formatting records, reused so that writing allocates nothing.
  std::string& scratch() { return scratch_; }

 private:
  std::string name_;
  std::FILE* file_ = nullptr;
  std::string scratch_;
};

// Ends the program after a failure no caller handles: one line on standard
// error, every open output flushed by std::exit, a non-zero status.
[[noreturn]] void stopProgram(const std::string& message);

inline constexpr int kReadFailureExitStatus = 2;

}  // namespace kova
