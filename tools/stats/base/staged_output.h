#pragma once

#include <string>
#include <string_view>

namespace kova::stats {

// An output file of kova-stats that appears whole or not at all. Its bytes
// go to a temporary file in the target's directory (so that the rename stays
// on one file system) under a name of its own: a random suffix, created
// with O_CREAT | O_EXCL | O_NOFOLLOW, so that it is never a file that
// existed before and never reached through a symbolic link someone planted.
// commit() renames it into place. Destroyed without commit() (an error on
// the way), it removes the temporary and leaves an earlier file of the
// target's name as it was. Two outputs to one name each write their own
// temporary; the later rename wins whole.
//
// A target that exists and is not a regular file: a directory is refused;
// a device or a pipe (/dev/null, a FIFO) is written straight into, since a
// rename would replace it.
//
// Every failure throws Stop (a system failure) naming the target and
// the system's reason.
class StagedOutput {
 public:
  explicit StagedOutput(std::string path);
  ~StagedOutput();
  StagedOutput(const StagedOutput&) = delete;
  StagedOutput& operator=(const StagedOutput&) = delete;

  void write(std::string_view bytes);
  // Writes what is buffered and closes the temporary, keeping it: for a
  // set of files that are to appear together, so that each waits for its
  // commit() without holding a descriptor or a buffer.
  void finish();
  // Writes what is buffered, closes and renames the temporary into place.
  void commit();
  const std::string& path() const { return path_; }

 private:
  void flushBuffer();
  void closeFile();

  std::string path_;
  std::string temporary_;  // empty when writing straight into a device or pipe
  int fd_ = -1;
  std::string buffer_;
};

// For a library that writes a file by name (netCDF): a fresh directory
// beside `path`, which only this user can enter, holding the name the
// library is to create. commit() renames that file to `path`; destruction
// removes the directory and anything left in it. Refuses a target that
// exists and is not a regular file (the library cannot write into a device
// or pipe, and a rename would replace it).
class StagedName {
 public:
  explicit StagedName(std::string path);
  ~StagedName();
  StagedName(const StagedName&) = delete;
  StagedName& operator=(const StagedName&) = delete;

  const std::string& temporary() const { return temporary_; }
  void commit();

 private:
  std::string path_, directory_, temporary_;
};

// `content` as the file `path`, through a StagedOutput.
void writeFileAtomically(const std::string& path, std::string_view content);

}  // namespace kova::stats
