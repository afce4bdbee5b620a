#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "textio/background_writer.h"
#include "textio/file_system.h"
#include "textio/read_status.h"
#include "textio/stop.h"

namespace kova {

// Who named a file, for the message when it cannot be opened:
// "SITES.LST, line 2: cannot open site file SITE9.DAT: No such file or directory".
// Without a naming file the message names the file itself.
struct NamedBy {
  std::string file;  // the list or control file that gave the name; empty for a fixed name
  long line = 0;
  std::string role;  // "site file", "monthly statistics file", ...
};

// A text file read record by record, as a stream: memory stays bounded by
// the longest record, whatever the length of the file. Rewinding (list
// searches, the measured daily weather file) reads from the first record
// again; stepping back over the record just read (the layout probe) delivers
// it once more.
//
// Records end at LF; every CR before the LF is dropped, as is a UTF-8
// byte-order mark at the start of the file. Every failure is a Stop: a file
// that is missing or not a regular file, a name holding a control character
// (bad input), a record longer than kMaxRecordLength (bad input), a read
// error of the system (system failure).
class InputFile {
 public:
  static constexpr size_t kMaxRecordLength = size_t{1} << 20;

  InputFile() = default;
  explicit InputFile(std::string name) { open(std::move(name)); }
  InputFile(InputFile&&) = default;
  InputFile& operator=(InputFile&&) = default;

  // REQUIRES: name without leading or trailing blanks.
  void open(std::string name, FileSystem& files = diskFileSystem(), const NamedBy& namedBy = {});
  // A file whose bytes come from `source` (a text in memory, for tests).
  void open(std::string name, std::unique_ptr<ByteSource> source);
  static InputFile fromText(std::string name, std::string_view text);
  void close();
  bool isOpen() const { return source_ != nullptr; }
  const std::string& name() const { return name_; }
  const FileIdentity& identity() const { return identity_; }

  // Next record without its line end; false at end of file. The view stays
  // valid until the next call that reads, rewinds or closes.
  bool nextRecord(std::string_view& record);
  void rewind();
  // Go back to the start of the record just read.
  void backspace();
  // Number (from 1) of the record a read is at: the last one taken, or the
  // one after the end when the read ran out of records.
  long lineNumber() const { return taken_ == 0 ? 1 : taken_; }
  long failingLineNumber() const { return taken_ + 1; }

  // Throws a Stop naming this file unless `result` is ok.
  void require(const ReadResult& result) const;
  // Throws a Stop (bad input): "NAME, line N: what".
  [[noreturn]] void stopAtLine(long line, const std::string& what) const;

  // Where this file reports a condition that does not stop the program, as
  // "NAME, line N: what"; set by the program, which shows it. Without one
  // the condition is only handled, not shown.
  using WarningSink = std::function<void(const std::string& message)>;
  void setWarningSink(WarningSink sink) { warningSink_ = std::move(sink); }
  void warnAtLine(long line, const std::string& what) const;

 private:
  bool readLine();
  bool fill();
  [[noreturn]] void tooLong() const;

  std::string name_;
  std::unique_ptr<ByteSource> source_;
  FileIdentity identity_;
  std::unique_ptr<char[]> buffer_;
  size_t begin_ = 0, end_ = 0;  // the unread part of buffer_
  std::string record_;          // the record taken last
  long taken_ = 0;              // records taken since the start
  bool replay_ = false;         // the next read delivers record_ again
  WarningSink warningSink_;
};

// A text file written record by record, each record ended by CR LF.
// Opened with open(), it replaces an existing file as it is written.
// Opened with openWhole(), it is written under a temporary name beside it
// (temporary_name.h) and renamed into place by close() or commit(): its
// name holds either the file it held before or the whole new one, never a
// part; a file abandoned (a stop) or failed is removed, and the name keeps
// what it held. A name that is a device or a FIFO (/dev/null, /dev/full) is
// written as it goes all the same, as such files cannot be replaced.
// Writes collect in a buffer of
// kBufferSize bytes that goes to the file whole each time it fills, so a
// long output goes out in blocks of exactly that size; a full block is
// written by a BackgroundWriter (the file system's, or the one the file is
// opened with) while a spare buffer fills. flush() and close() write the
// rest, after the block before it.
//
// Every failure to create, write or close throws a Stop (system failure)
// naming the file and the system's reason; a block that fails in the
// background throws at the file's next block, flush or close. After a
// failure the file is closed and takes no more bytes.
class OutputFile {
 public:
  static constexpr size_t kBufferSize = size_t{1} << 16;

  OutputFile() = default;
  ~OutputFile() { abandon(); }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void open(const std::string& name, FileSystem& files = diskFileSystem());
  void openWhole(const std::string& name, FileSystem& files = diskFileSystem());
  // Written as it goes to `sink`, with nothing to rename; its full blocks
  // go to `writer`, which outlives the file's close.
  void open(std::string name, std::unique_ptr<ByteSink> sink, BackgroundWriter& writer);
  // Writes everything buffered to the file.
  void flush();
  // Flushes and closes, then puts the file in place: finish() and commit().
  // Does nothing when not open.
  void close();
  // Flushes and closes, leaving the file under its temporary name: a run
  // finishes all its outputs before it puts any of them in place.
  void finish();
  // Renames the finished file into place; does nothing when there is none.
  void commit();
  // Closes without throwing, for the program's stop: removes the temporary
  // (a file written as it goes gets what is buffered, unless a write
  // already failed), and reports whether all went well.
  bool abandon() noexcept;
  bool isOpen() const { return sink_ != nullptr; }
  const std::string& name() const { return name_; }
  // Where the bytes go until the file is put in place: the temporary name,
  // or name() for a file written as it goes.
  const std::string& writtenName() const { return temporary_.empty() ? name_ : temporary_; }
  // The writer of this file's full blocks, for work that writes to the
  // file off the program's thread. REQUIRES: open.
  BackgroundWriter& backgroundWriter() const { return *writer_; }

  // `records`: zero or more records, each already ended by CR LF.
  void writeRaw(std::string_view records) {
    if (records.size() < kBufferSize - used_) {
      std::copy(records.begin(), records.end(), buffer_.get() + used_);
      used_ += records.size();
    } else {
      writeLong(records);
    }
  }
  // Where `size` more bytes can be put straight into the buffer, or null
  // when they would fill it (then writeRaw takes them); taken() counts
  // the bytes put there.
  char* room(size_t size) { return size < kBufferSize - used_ ? buffer_.get() + used_ : nullptr; }
  void taken(size_t size) { used_ += size; }
  void writeRecord(std::string_view record) {
    writeRaw(record);
    writeRaw("\r\n");
  }
  // A buffer for formatting records, reused so that writing allocates nothing.
  std::string& scratch() { return scratch_; }

 private:
  void writeLong(std::string_view bytes);
  // A full buffer goes to the background writer, and the spare buffer takes
  // the next bytes; the block handed over before is awaited first.
  void handOverBlock();
  // Waits for the block handed over last; a Stop when it could not be written.
  void awaitBlock();
  // Writes what is buffered now, after the block handed over last.
  void writeBuffer();
  [[noreturn]] void fail(const char* action, int error);
  // Removes the temporary, if there is one.
  void discard() noexcept;
  void openAsItGoes(const std::string& name, FileSystem& files);

  std::string name_;
  FileSystem* files_ = nullptr;
  std::string target_;     // the file the temporary replaces (name_, or where a link of that name points)
  std::string temporary_;  // empty when written as it goes, or once put in place
  std::unique_ptr<ByteSink> sink_;
  std::unique_ptr<char[]> buffer_;
  std::unique_ptr<char[]> spare_;  // the block being written while buffer_ fills
  // The full block handed over to the background writer.
  class BlockWrite final : public BackgroundWriter::Work {
   public:
    int run() override { return sink->write(bytes); }
    ByteSink* sink = nullptr;
    std::string_view bytes;
  };
  BlockWrite blockWrite_;
  BackgroundWriter* writer_ = nullptr;  // from open on
  BackgroundWriter::Ticket ticket_;
  size_t used_ = kBufferSize;  // no room until opened
  bool failed_ = false;        // a write failed: later bytes are dropped
  std::string scratch_;
};

}  // namespace kova
