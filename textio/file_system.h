#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "textio/background_writer.h"
#include "textio/stop.h"

namespace kova {

// Where the bytes of an input come from: a file on the disk, or a text held
// in memory. Not buffered; InputFile buffers.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to `size` bytes into `buffer`: the number read, 0 at the end, or an
  // errno value negated.
  virtual long read(char* buffer, size_t size) = 0;
  // Back to the first byte: 0, or an errno value.
  virtual int rewind() = 0;
};

// Where the bytes of an output go. Not buffered; OutputFile buffers, so each
// write here is one block of the output.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Writes all of `bytes`: 0, or an errno value.
  virtual int write(std::string_view bytes) = 0;
  // 0, or an errno value. Called once.
  virtual int close() = 0;
};

// Which file a name refers to, so that two names of one file (a link, "./X")
// can be recognised as the same file.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The files of the working directory, by name. The program takes one of
// these, so tests can run it on files held in memory, count the writes or
// make them fail.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // An opened input, or why it could not be opened: `status` and the
  // system's `reason` ("No such file or directory", "Is a directory").
  struct Opened {
    std::unique_ptr<ByteSource> source;
    FileIdentity identity;
    ExitStatus status = ExitStatus::kSuccess;
    std::string reason;
  };
  // Opens an existing regular file for reading. Anything else (a directory,
  // a FIFO, a device) is refused, and opening never waits.
  virtual Opened openInput(const std::string& name) = 0;

  struct Created {
    std::unique_ptr<ByteSink> sink;
    std::string reason;  // empty when created
    int error = 0;       // the errno value behind `reason`
  };
  // Creates the file empty, or empties an existing one.
  virtual Created createOutput(const std::string& name) = 0;
  // Creates a new, empty file: fails (EEXIST) when anything of that name
  // exists already; a symbolic link of that name is not followed.
  virtual Created createNew(const std::string& name) = 0;

  // The file an output named `name` replaces when it is put in place whole:
  // `name` itself when it is missing or a regular file, the file a symbolic
  // link points to (where the link stays). Empty when `name` is something
  // an output is written into as it goes (a device such as /dev/null, a
  // FIFO, a directory, which then fails to open).
  virtual std::string replacedFile(const std::string& name) = 0;
  // Renames `from` to `to`, replacing `to` at once: 0, or an errno value.
  virtual int rename(const std::string& from, const std::string& to) = 0;
  // Removes the file: 0, or an errno value.
  virtual int remove(const std::string& name) = 0;
  // The names of the entries of `directory` ("" for the current one) that
  // begin with `prefix`; none when it cannot be read.
  virtual std::vector<std::string> entries(const std::string& directory, std::string_view prefix) = 0;

  // The identity of an existing file; none when there is no file of that name.
  virtual std::optional<FileIdentity> identify(const std::string& name) = 0;

  // The thread the outputs of these files write their full blocks on, and
  // whoever writes to them hands other work to (the daily records). Its
  // own for each file system, so a test's files in memory share no thread
  // with another's. Outputs are closed before their file system ends.
  BackgroundWriter& backgroundWriter() { return writer_; }

 private:
  BackgroundWriter writer_;
};

// The real files, names relative to the current directory. Never
// destroyed, so that files closed while the program ends still find their
// background writer.
FileSystem& diskFileSystem();

}  // namespace kova
