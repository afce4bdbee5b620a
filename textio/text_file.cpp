#include "textio/text_file.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "textio/temporary_name.h"

namespace kova {
namespace {

constexpr size_t kReadBufferSize = size_t{1} << 16;
constexpr size_t kLineEndRoom = 64;

class TextSource : public ByteSource {
 public:
  explicit TextSource(std::string text) : text_(std::move(text)) {}
  long read(char* buffer, size_t size) override {
    size_t n = std::min(size, text_.size() - position_);
    std::memcpy(buffer, text_.data() + position_, n);
    position_ += n;
    return static_cast<long>(n);
  }
  int rewind() override {
    position_ = 0;
    return 0;
  }

 private:
  std::string text_;
  size_t position_ = 0;
};

// "site file SITE9.DAT", or the name alone.
std::string describe(const std::string& name, const NamedBy& namedBy) {
  return namedBy.role.empty() ? name : namedBy.role + " " + name;
}

// A name no file can have, refused before anything is opened.
[[noreturn]] void refuseName(const std::string& name, const NamedBy& namedBy, const std::string& why) {
  std::string what = (namedBy.role.empty() ? "the name" : "the " + namedBy.role + " name") + why;
  if (namedBy.file.empty()) throw Stop::inFile(ExitStatus::kBadInput, name, what);
  throw Stop::atLine(ExitStatus::kBadInput, namedBy.file, namedBy.line, what);
}

}  // namespace

void InputFile::open(std::string name, FileSystem& files, const NamedBy& namedBy) {
  close();
  if (hasControlCharacter(name)) refuseName(name, namedBy, " '" + name + "' holds a control character");
  if (name.empty()) refuseName(name, namedBy, " is blank");
  FileSystem::Opened opened = files.openInput(name);
  if (!opened.source) {
    if (namedBy.file.empty()) throw Stop::inFile(opened.status, name, "cannot open: " + opened.reason);
    throw Stop::atLine(opened.status, namedBy.file, namedBy.line,
                       "cannot open " + describe(name, namedBy) + ": " + opened.reason);
  }
  name_ = std::move(name);
  identity_ = opened.identity;
  source_ = std::move(opened.source);
  if (!buffer_) buffer_ = std::make_unique<char[]>(kReadBufferSize);
}

void InputFile::open(std::string name, std::unique_ptr<ByteSource> source) {
  close();
  name_ = std::move(name);
  source_ = std::move(source);
  identity_ = {};
  if (!buffer_) buffer_ = std::make_unique<char[]>(kReadBufferSize);
}

InputFile InputFile::fromText(std::string name, std::string_view text) {
  InputFile file;
  file.open(std::move(name), std::make_unique<TextSource>(std::string(text)));
  return file;
}

void InputFile::close() {
  source_.reset();
  begin_ = end_ = 0;
  record_.clear();
  taken_ = 0;
  replay_ = false;
}

bool InputFile::fill() {
  long n = source_->read(buffer_.get(), kReadBufferSize);
  if (n < 0)
    throw Stop::atLine(ExitStatus::kSystemFailure, name_, failingLineNumber(),
                       "cannot read: " + systemReason(static_cast<int>(-n)));
  begin_ = 0;
  end_ = static_cast<size_t>(n);
  return n > 0;
}

void InputFile::tooLong() const {
  throw Stop::atLine(ExitStatus::kBadInput, name_, failingLineNumber(),
                     "record longer than " + std::to_string(kMaxRecordLength) + " characters");
}

// The next record into record_; record_ stays as it was at the end.
bool InputFile::readLine() {
  if (begin_ == end_ && !fill()) return false;
  record_.clear();
  for (;;) {
    const char* start = buffer_.get() + begin_;
    const void* lf = std::memchr(start, '\n', end_ - begin_);
    size_t length = lf != nullptr ? static_cast<size_t>(static_cast<const char*>(lf) - start) : end_ - begin_;
    // A little room for the CRs that are dropped below.
    if (record_.size() + length > kMaxRecordLength + kLineEndRoom) tooLong();
    record_.append(start, length);
    begin_ += length;
    if (lf != nullptr) {
      ++begin_;
      break;
    }
    if (!fill()) break;  // the last record has no line end
  }
  while (!record_.empty() && record_.back() == '\r') record_.pop_back();
  if (record_.size() > kMaxRecordLength) tooLong();
  if (taken_ == 0 && record_.starts_with("\xEF\xBB\xBF")) record_.erase(0, 3);
  return true;
}

bool InputFile::nextRecord(std::string_view& record) {
  if (!source_) return false;
  if (replay_) {
    replay_ = false;
  } else if (!readLine()) {
    return false;
  }
  ++taken_;
  record = record_;
  return true;
}

void InputFile::rewind() {
  if (!source_) return;
  if (int error = source_->rewind(); error != 0)
    throw Stop::inFile(ExitStatus::kSystemFailure, name_, "cannot go back to the start: " + systemReason(error));
  begin_ = end_ = 0;
  taken_ = 0;
  replay_ = false;
}

void InputFile::backspace() {
  if (taken_ == 0) return;
  if (!replay_) {
    // record_ is the record just taken.
    --taken_;
    replay_ = true;
    return;
  }
  // Two steps back: read again from the start up to the record before.
  long target = taken_ - 1;
  rewind();
  std::string_view ignored;
  for (long k = 0; k <= target; ++k) nextRecord(ignored);
  --taken_;
  replay_ = true;
}

void InputFile::require(const ReadResult& result) const {
  if (result.ok()) return;
  long line = result.condition == ReadCondition::kEndOfFile ? failingLineNumber() : lineNumber();
  stopAtLine(line, result.detail);
}

void InputFile::stopAtLine(long line, const std::string& what) const {
  throw Stop::atLine(ExitStatus::kBadInput, name_, line, what);
}

void InputFile::warnAtLine(long line, const std::string& what) const {
  if (warningSink_) warningSink_(Stop::atLine(ExitStatus::kSuccess, name_, line, what).message());
}

// ---------------------------------------------------------------- output

void OutputFile::openAsItGoes(const std::string& name, FileSystem& files) {
  FileSystem::Created created = files.createOutput(name);
  if (!created.sink) throw Stop::inFile(ExitStatus::kSystemFailure, name, "cannot create: " + created.reason);
  open(name, std::move(created.sink), files.backgroundWriter());
}

void OutputFile::open(const std::string& name, FileSystem& files) {
  close();
  if (hasControlCharacter(name))
    throw Stop::inFile(ExitStatus::kBadInput, name, "the name holds a control character");
  openAsItGoes(name, files);
}

void OutputFile::openWhole(const std::string& name, FileSystem& files) {
  close();
  if (hasControlCharacter(name))
    throw Stop::inFile(ExitStatus::kBadInput, name, "the name holds a control character");
  const std::string target = files.replacedFile(name);
  if (target.empty()) {
    openAsItGoes(name, files);
    return;
  }
  removeStaleTemporaries(files, target);
  // The serial makes the name unique in this process; a name taken all the
  // same (a file of that name made by hand) is passed over.
  static unsigned long serial = 0;
  FileSystem::Created created;
  std::string temporary;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = temporaryNameFor(target, ++serial);
    created = files.createNew(temporary);
    if (created.sink || created.error != EEXIST) break;
  }
  if (!created.sink)
    throw Stop::inFile(ExitStatus::kSystemFailure, name, "cannot create " + temporary + ": " + created.reason);
  open(name, std::move(created.sink), files.backgroundWriter());
  files_ = &files;
  target_ = target;
  temporary_ = std::move(temporary);
}

void OutputFile::open(std::string name, std::unique_ptr<ByteSink> sink, BackgroundWriter& writer) {
  close();
  name_ = std::move(name);
  sink_ = std::move(sink);
  files_ = nullptr;
  target_.clear();
  temporary_.clear();
  writer_ = &writer;
  if (!buffer_) buffer_ = std::make_unique<char[]>(kBufferSize);
  used_ = 0;
  failed_ = false;
}

void OutputFile::discard() noexcept {
  if (!temporary_.empty() && files_ != nullptr) files_->remove(temporary_);
  temporary_.clear();
}

void OutputFile::fail(const char* action, int error) {
  failed_ = true;
  used_ = kBufferSize;  // every later write comes to writeLong, which drops it
  if (sink_) {
    sink_->close();
    sink_.reset();
  }
  discard();
  throw Stop::inFile(ExitStatus::kSystemFailure, name_, std::string(action) + ": " + systemReason(error));
}

void OutputFile::awaitBlock() {
  if (int error = writer_->await(ticket_); error != 0) fail("cannot write", error);
}

void OutputFile::handOverBlock() {
  awaitBlock();
  if (!spare_) spare_ = std::make_unique<char[]>(kBufferSize);
  blockWrite_.sink = sink_.get();
  blockWrite_.bytes = std::string_view(buffer_.get(), used_);
  writer_->submit(ticket_, blockWrite_);
  std::swap(buffer_, spare_);
  used_ = 0;
}

void OutputFile::writeBuffer() {
  awaitBlock();
  if (used_ == 0) return;
  if (int error = sink_->write(std::string_view(buffer_.get(), used_)); error != 0) fail("cannot write", error);
  used_ = 0;
}

void OutputFile::writeLong(std::string_view bytes) {
  if (failed_) return;
  if (!sink_) throw std::logic_error("write to an output that is not open");
  while (!bytes.empty()) {
    size_t n = std::min(bytes.size(), kBufferSize - used_);
    std::memcpy(buffer_.get() + used_, bytes.data(), n);
    used_ += n;
    bytes.remove_prefix(n);
    if (used_ == kBufferSize) handOverBlock();
  }
}

void OutputFile::flush() {
  if (sink_) writeBuffer();
}

void OutputFile::close() {
  finish();
  commit();
}

void OutputFile::finish() {
  if (!sink_) return;
  writeBuffer();
  std::unique_ptr<ByteSink> sink = std::move(sink_);
  used_ = kBufferSize;
  if (int error = sink->close(); error != 0) {
    failed_ = true;
    discard();
    throw Stop::inFile(ExitStatus::kSystemFailure, name_, "cannot close: " + systemReason(error));
  }
}

void OutputFile::commit() {
  if (sink_ || temporary_.empty() || files_ == nullptr) return;
  if (int error = files_->rename(temporary_, target_); error != 0) {
    const std::string what = "cannot rename " + temporary_ + " to " + target_ + ": " + systemReason(error);
    failed_ = true;
    discard();
    throw Stop::inFile(ExitStatus::kSystemFailure, name_, what);
  }
  temporary_.clear();
}

bool OutputFile::abandon() noexcept {
  if (!sink_) {
    discard();
    return !failed_;
  }
  bool ok = writer_->await(ticket_) == 0;
  failed_ = failed_ || !ok;
  // A temporary is removed all the same: its bytes are of no use.
  if (!failed_ && temporary_.empty() && used_ > 0 && sink_->write(std::string_view(buffer_.get(), used_)) != 0)
    ok = false;
  if (sink_->close() != 0) ok = false;
  sink_.reset();
  used_ = kBufferSize;
  failed_ = failed_ || !ok;
  discard();
  return ok;
}

}  // namespace kova
