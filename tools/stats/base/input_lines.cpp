/*
 * Splits text into lines, taken from a file in blocks of 64 KiB or from a vector already in
 * memory. LineReader::next() consumes the buffer between begin_ and end_ and calls fill() when
 * that window is empty, so one line may be pieced together from several blocks. readInputLines()
 * drains a reader into a vector.
 */
#include "tools/stats/base/input_lines.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "tools/stats/base/stops.h"

namespace kova::stats {

namespace {

constexpr size_t kBufferSize = size_t{1} << 16;

}  // namespace

std::vector<std::string> readInputLines(const std::string& path) {
  LineReader reader(path);
  std::vector<std::string> lines;
  std::string line;
  while (reader.next(line)) lines.push_back(line);
  return lines;
}

LineReader::LineReader(const std::string& path) : source_(path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) throw Stop(ExitStatus::kBadInput, path + ": no such file");
  file_ = std::fopen(path.c_str(), "rb");
  if (file_ == nullptr) throw systemError(path, "cannot open file", errno);
  buffer_ = std::make_unique<char[]>(kBufferSize);
}

// Keeps a pointer to `lines`, not a copy: the vector must outlive the reader.
LineReader::LineReader(std::string source, const std::vector<std::string>& lines)
    : source_(std::move(source)), lines_(&lines) {}

LineReader::~LineReader() {
  if (file_ != nullptr) std::fclose(file_);
}

bool LineReader::fill() {
  begin_ = 0;
  end_ = std::fread(buffer_.get(), 1, kBufferSize, file_);
  if (end_ == 0 && std::ferror(file_)) throw systemError(source_, "cannot read file", errno);
  return end_ > 0;
}

bool LineReader::next(std::string& line) {
  // line_ and ended_ stay as they are, so lineNumber() still names the replayed line.
  if (replay_) {
    replay_ = false;
    line = last_;
    return true;
  }
  line.clear();
  if (lines_ != nullptr) {
    if (static_cast<size_t>(line_) >= lines_->size()) return false;
    line = (*lines_)[static_cast<size_t>(line_++)];
    last_ = line;
    return true;
  }
  bool any = false;
  for (;;) {
    if (begin_ == end_ && !fill()) {
      // With "a\nb" the third call ends here; the second gave "b" with ended_ false.
      if (!any) return false;
      ended_ = false;
      break;
    }
    any = true;
    const char* start = buffer_.get() + begin_;
    const void* found = std::memchr(start, '\n', end_ - begin_);
    const size_t length = found ? static_cast<size_t>(static_cast<const char*>(found) - start) : end_ - begin_;
    // Checked before the append, so `line` never grows past the limit.
    if (line.size() + length > kMaxLineLength)
      throw Stop::atLine(ExitStatus::kBadInput, source_, line_ + 1,
                         "line longer than " + std::to_string(kMaxLineLength) + " characters (is it a text file?)");
    line.append(start, length);
    begin_ += length;
    if (found) {
      ++begin_;
      ended_ = true;
      break;
    }
  }
  ++line_;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  last_ = line;
  return true;
}

}  // namespace kova::stats
