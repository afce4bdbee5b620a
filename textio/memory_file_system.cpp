#include "textio/memory_file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "textio/temporary_name.h"

namespace kova {
namespace {

class MemorySource : public ByteSource {
 public:
  MemorySource(const std::string& content, MemoryFileSystem::Failure failure)
      : content_(content), failure_(failure) {}

  long read(char* buffer, size_t size) override {
    if (failure_.error != 0 && position_ >= failure_.limit) return -failure_.error;
    size_t end = content_.size();
    if (failure_.error != 0) end = std::min(end, failure_.limit);
    size_t n = std::min(size, end - std::min(end, position_));
    std::memcpy(buffer, content_.data() + position_, n);
    position_ += n;
    return static_cast<long>(n);
  }
  int rewind() override {
    position_ = 0;
    return 0;
  }

 private:
  const std::string& content_;
  MemoryFileSystem::Failure failure_;
  size_t position_ = 0;
};

class MemorySink : public ByteSink {
 public:
  MemorySink(MemoryFileSystem::Entry& entry, MemoryFileSystem::Failure writeFailure, int closeError)
      : entry_(entry), failure_(writeFailure), closeError_(closeError) {}

  int write(std::string_view bytes) override {
    if (failure_.error != 0 && entry_.content.size() + bytes.size() > failure_.limit) {
      // A full disk takes what still fits, then fails.
      entry_.content.append(bytes.substr(0, failure_.limit - std::min(failure_.limit, entry_.content.size())));
      return failure_.error;
    }
    entry_.content.append(bytes);
    entry_.writes.push_back(bytes.size());
    return 0;
  }
  int close() override {
    entry_.closed = closeError_ == 0;
    return closeError_;
  }

 private:
  MemoryFileSystem::Entry& entry_;
  MemoryFileSystem::Failure failure_;
  int closeError_;
};

}  // namespace

MemoryFileSystem::Entry& MemoryFileSystem::entry(const std::string& name) {
  auto [it, added] = files_.try_emplace(name);
  if (added) it->second.inode = nextInode_++;
  return it->second;
}

void MemoryFileSystem::add(const std::string& name, std::string content) { entry(name).content = std::move(content); }

void MemoryFileSystem::failWrites(const std::string& name, size_t limit, int error) {
  writeFailures_[name] = {limit, error};
}

void MemoryFileSystem::failClose(const std::string& name, int error) { closeFailures_[name] = {0, error}; }

void MemoryFileSystem::failReads(const std::string& name, size_t limit, int error) {
  readFailures_[name] = {limit, error};
}

FileSystem::Opened MemoryFileSystem::openInput(const std::string& name) {
  Opened result;
  auto it = files_.find(name);
  if (it == files_.end()) {
    result.status = ExitStatus::kBadInput;
    result.reason = systemReason(ENOENT);
    return result;
  }
  result.source = std::make_unique<MemorySource>(it->second.content, failureOf(readFailures_, name));
  result.identity = {0, it->second.inode};
  return result;
}

MemoryFileSystem::Failure MemoryFileSystem::failureOf(const std::map<std::string, Failure>& failures,
                                                      const std::string& name) const {
  auto it = failures.find(name);
  if (it == failures.end()) it = failures.find(targetOfTemporary(name));
  return it == failures.end() ? Failure{} : it->second;
}

FileSystem::Created MemoryFileSystem::sinkFor(const std::string& name, Entry& e) {
  Created result;
  result.sink = std::make_unique<MemorySink>(e, failureOf(writeFailures_, name), failureOf(closeFailures_, name).error);
  return result;
}

FileSystem::Created MemoryFileSystem::createOutput(const std::string& name) {
  Entry& e = entry(name);
  e.content.clear();
  e.writes.clear();
  e.closed = false;
  return sinkFor(name, e);
}

FileSystem::Created MemoryFileSystem::createNew(const std::string& name) {
  if (exists(name)) {
    Created result;
    result.error = EEXIST;
    result.reason = systemReason(EEXIST);
    return result;
  }
  return sinkFor(name, entry(name));
}

void MemoryFileSystem::unlink(const std::string& name) {
  if (exists(name)) unlinked_.push_back(files_.extract(name));
}

int MemoryFileSystem::rename(const std::string& from, const std::string& to) {
  if (!exists(from)) return ENOENT;
  if (int error = failureOf(renameFailures_, to).error; error != 0) return error;
  if (from == to) return 0;
  unlink(to);
  auto node = files_.extract(from);
  node.key() = to;
  files_.insert(std::move(node));
  return 0;
}

int MemoryFileSystem::remove(const std::string& name) {
  if (!exists(name)) return ENOENT;
  unlink(name);
  return 0;
}

std::vector<std::string> MemoryFileSystem::entries(const std::string& directory, std::string_view prefix) {
  std::vector<std::string> found;
  for (const auto& [name, e] : files_) {
    if (directoryOf(name) != directory) continue;
    std::string base = withoutDirectory(name);
    if (base.starts_with(prefix)) found.push_back(std::move(base));
  }
  return found;
}

std::vector<std::string> MemoryFileSystem::names() const {
  std::vector<std::string> all;
  for (const auto& [name, e] : files_) all.push_back(name);
  return all;
}

void MemoryFileSystem::failRenames(const std::string& name, int error) { renameFailures_[name] = {0, error}; }

std::optional<FileIdentity> MemoryFileSystem::identify(const std::string& name) {
  auto it = files_.find(name);
  if (it == files_.end()) return std::nullopt;
  return FileIdentity{0, it->second.inode};
}

}  // namespace kova
