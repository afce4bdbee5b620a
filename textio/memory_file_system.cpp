#include "textio/memory_file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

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
  auto failure = readFailures_.find(name);
  result.source = std::make_unique<MemorySource>(it->second.content,
                                                 failure == readFailures_.end() ? Failure{} : failure->second);
  result.identity = {0, it->second.inode};
  return result;
}

FileSystem::Created MemoryFileSystem::createOutput(const std::string& name) {
  Entry& e = entry(name);
  e.content.clear();
  e.writes.clear();
  e.closed = false;
  auto failure = writeFailures_.find(name);
  auto closeFailure = closeFailures_.find(name);
  Created result;
  result.sink = std::make_unique<MemorySink>(e, failure == writeFailures_.end() ? Failure{} : failure->second,
                                             closeFailure == closeFailures_.end() ? 0 : closeFailure->second.error);
  return result;
}

std::optional<FileIdentity> MemoryFileSystem::identify(const std::string& name) {
  auto it = files_.find(name);
  if (it == files_.end()) return std::nullopt;
  return FileIdentity{0, it->second.inode};
}

}  // namespace kova
