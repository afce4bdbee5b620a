#include "textio/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kova {
namespace {

class DiskSource : public ByteSource {
 public:
  explicit DiskSource(int fd) : fd_(fd) {}
  ~DiskSource() override { ::close(fd_); }

  long read(char* buffer, size_t size) override {
    for (;;) {
      ssize_t n = ::read(fd_, buffer, size);
      if (n >= 0) return static_cast<long>(n);
      if (errno != EINTR) return -errno;
    }
  }
  int rewind() override { return ::lseek(fd_, 0, SEEK_SET) == 0 ? 0 : errno; }

 private:
  int fd_;
};

class DiskSink : public ByteSink {
 public:
  explicit DiskSink(int fd) : fd_(fd) {}
  ~DiskSink() override {
    if (fd_ >= 0) ::close(fd_);
  }

  int write(std::string_view bytes) override {
    while (!bytes.empty()) {
      ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      if (n == 0) return EIO;  // no progress: do not loop forever
      bytes.remove_prefix(static_cast<size_t>(n));
    }
    return 0;
  }
  int close() override {
    int fd = fd_;
    fd_ = -1;
    // On Linux the descriptor is released even when close reports EINTR;
    // retrying could close another file's descriptor.
    return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
  }

 private:
  int fd_;
};

class DiskFileSystem : public FileSystem {
 public:
  Opened openInput(const std::string& name) override {
    Opened result;
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused
    // below like every other file that is not a regular file.
    int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
      int error = errno;
      result.status = error == EMFILE || error == ENFILE || error == ENOMEM || error == EIO
                          ? ExitStatus::kSystemFailure
                          : ExitStatus::kBadInput;
      result.reason = systemReason(error);
      return result;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
      result.status = ExitStatus::kSystemFailure;
      result.reason = systemReason(errno);
      ::close(fd);
      return result;
    }
    if (!S_ISREG(st.st_mode)) {
      result.status = ExitStatus::kBadInput;
      result.reason = S_ISDIR(st.st_mode) ? systemReason(EISDIR) : "not a regular file";
      ::close(fd);
      return result;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    result.identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    result.source = std::make_unique<DiskSource>(fd);
    return result;
  }

  Created createOutput(const std::string& name) override {
    Created result;
    // O_NONBLOCK only for the open: a FIFO nobody reads is refused (ENXIO)
    // instead of waiting; writes then block as usual.
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    if (fd < 0) {
      result.error = errno;
      result.reason = systemReason(result.error);
      return result;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    result.sink = std::make_unique<DiskSink>(fd);
    return result;
  }

  Created createNew(const std::string& name) override {
    Created result;
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
      result.error = errno;
      result.reason = systemReason(result.error);
      return result;
    }
    result.sink = std::make_unique<DiskSink>(fd);
    return result;
  }

  std::string replacedFile(const std::string& name) override {
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return name;
    if (!S_ISLNK(st.st_mode)) return "";
    // A link that leads nowhere is replaced like a missing file.
    if (::stat(name.c_str(), &st) != 0) return name;
    if (!S_ISREG(st.st_mode)) return "";
    char resolved[PATH_MAX];
    if (::realpath(name.c_str(), resolved) == nullptr) return name;
    return resolved;
  }

  int rename(const std::string& from, const std::string& to) override {
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
  }

  int remove(const std::string& name) override { return ::unlink(name.c_str()) == 0 ? 0 : errno; }

  std::vector<std::string> entries(const std::string& directory, std::string_view prefix) override {
    std::vector<std::string> names;
    DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
    if (dir == nullptr) return names;
    while (const struct dirent* entry = ::readdir(dir))
      if (std::string_view(entry->d_name).starts_with(prefix)) names.emplace_back(entry->d_name);
    ::closedir(dir);
    return names;
  }

  std::optional<FileIdentity> identify(const std::string& name) override {
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  }
};

}  // namespace

FileSystem& diskFileSystem() {
  static DiskFileSystem* const disk = new DiskFileSystem;
  return *disk;
}

}  // namespace kova
