#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace kova::stats {

// The lines of a text file without their line ends (LF or CR LF). Throws
// Stop naming the file when it is missing or cannot be read; unlike
// kova's own input files, a missing file is never created.
std::vector<std::string> readInputLines(const std::string& path);

// The lines of a text file one at a time, so that a long series is never
// held whole. A line longer than kMaxLineLength is an error naming the file
// and line (a file that is no text file, or a record without line ends), so
// that memory stays bounded whatever the input. Also reads lines already in
// memory, for tests.
class LineReader {
 public:
  static constexpr size_t kMaxLineLength = size_t{1} << 20;

  // Throws Stop: no such file (bad input), or cannot open it (the
  // system's reason).
  explicit LineReader(const std::string& path);
  LineReader(std::string source, const std::vector<std::string>& lines);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // The next line into `line`; false at the end of the file.
  bool next(std::string& line);
  // The next call of next() gives the line read last again.
  void replayLast() { replay_ = true; }
  int lineNumber() const { return line_; }  // of the line read last, from 1
  // False when the line read last is the end of a file that stops without
  // a line end: a record cut short, or a file edited by hand.
  bool lastLineEnded() const { return ended_; }
  const std::string& source() const { return source_; }

 private:
  bool fill();

  std::string source_;
  std::FILE* file_ = nullptr;
  const std::vector<std::string>* lines_ = nullptr;
  std::unique_ptr<char[]> buffer_;
  size_t begin_ = 0, end_ = 0;
  int line_ = 0;
  bool ended_ = true;
  bool replay_ = false;
  std::string last_;
};

}  // namespace kova::stats
