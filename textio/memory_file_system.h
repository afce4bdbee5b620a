#pragma once

#include <map>
#include <string>
#include <vector>

#include "textio/file_system.h"

namespace kova {

// Files held in memory, by name: for tests that read and write without the
// disk, count the blocks an output goes out in, or make a read or a write
// fail the way a disk can. Not for the program's own use.
class MemoryFileSystem : public FileSystem {
 public:
  void add(const std::string& name, std::string content);
  bool exists(const std::string& name) const { return files_.count(name) != 0; }
  // REQUIRES: exists(name).
  const std::string& content(const std::string& name) const { return files_.at(name).content; }
  // The size of every write that reached the file since it was created.
  const std::vector<size_t>& writes(const std::string& name) const { return files_.at(name).writes; }
  // Whether the output of that name was closed without an error.
  bool closed(const std::string& name) const { return files_.at(name).closed; }

  // Once `limit` bytes of the file have been written, writes fail with
  // `error` (ENOSPC: a full disk). Holds for the file created later too.
  void failWrites(const std::string& name, size_t limit, int error);
  // Closing the file fails with `error` (EIO: a delayed write error).
  void failClose(const std::string& name, int error);
  // Reads of the file fail with `error` once `limit` bytes have been read.
  void failReads(const std::string& name, size_t limit, int error);

  Opened openInput(const std::string& name) override;
  Created createOutput(const std::string& name) override;
  Created createNew(const std::string& name) override;
  std::string replacedFile(const std::string& name) override { return name; }
  int rename(const std::string& from, const std::string& to) override;
  int remove(const std::string& name) override;
  std::vector<std::string> entries(const std::string& directory, std::string_view prefix) override;
  std::optional<FileIdentity> identify(const std::string& name) override;

  // Every name that holds a file, in order.
  std::vector<std::string> names() const;
  // Renames fail with `error` (EXDEV, EIO) when their target is `name`.
  void failRenames(const std::string& name, int error);

  struct Entry {
    std::string content;
    std::vector<size_t> writes;
    bool closed = false;
    std::uint64_t inode = 0;
  };
  struct Failure {
    size_t limit = 0;
    int error = 0;
  };

 private:
  Entry& entry(const std::string& name);
  // The failure set for `name`, or for the output a temporary name is of.
  Failure failureOf(const std::map<std::string, Failure>& failures, const std::string& name) const;
  Created sinkFor(const std::string& name, Entry& e);
  // A file that loses its name stays where it is, as an open file on the
  // disk does, for the sources still reading it.
  void unlink(const std::string& name);

  std::map<std::string, Entry> files_;  // nodes stay put: sources and sinks point into them
  std::vector<std::map<std::string, Entry>::node_type> unlinked_;
  std::map<std::string, Failure> writeFailures_, readFailures_, closeFailures_, renameFailures_;
  std::uint64_t nextInode_ = 1;
};

}  // namespace kova
