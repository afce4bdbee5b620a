/*
 * Writes output under a temporary name beside the target and renames it into place on commit().
 * StagedOutput gathers small writes in a buffer, which finish() empties before closing the
 * descriptor; commit() calls finish() itself and then renames. StagedName leaves the writing to
 * other code and only supplies a name in a directory of its own. In both, the destructor clears
 * away what was not renamed.
 */
#include "tools/stats/base/staged_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "tools/stats/base/stops.h"

namespace kova::stats {

namespace {

namespace fs = std::filesystem;

constexpr size_t kBufferSize = size_t{1} << 16;
constexpr int kNameAttempts = 100;

// "out.csv" gives ".", "/data/out.csv" gives "/data".
std::string directoryOf(const std::string& path) {
  const fs::path p(path);
  return p.has_parent_path() ? p.parent_path().string() : std::string(".");
}

// A hidden name beside `path`: ".NAME." and eight random letters or digits.
std::string candidateName(const std::string& path, std::mt19937_64& random) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix;
  for (int k = 0; k < 8; ++k) suffix += kLetters[random() % (sizeof kLetters - 1)];
  return (fs::path(directoryOf(path)) / ("." + fs::path(path).filename().string() + "." + suffix)).string();
}

std::mt19937_64 seededRandom() {
  std::random_device device;
  return std::mt19937_64((static_cast<std::uint64_t>(device()) << 32) ^ device() ^
                         static_cast<std::uint64_t>(::getpid()));
}

// What stands at `path` now, without following a final symbolic link.
struct Existing {
  bool exists = false, directory = false, regular = false;
};
Existing existingAt(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return {};
  return {true, S_ISDIR(st.st_mode), S_ISREG(st.st_mode)};
}

void writeAll(int fd, std::string_view bytes, const std::string& path) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw systemError(path, "cannot write file", errno);
    }
    // write() may take only part of the bytes; the loop goes on with the rest.
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace

StagedOutput::StagedOutput(std::string path) : path_(std::move(path)) {
  const Existing existing = existingAt(path_);
  if (existing.directory) throw systemError(path_, "cannot create file", EISDIR);
  if (existing.exists && !existing.regular) {
    // temporary_ stays empty on this path, which tells commit() that there is nothing to rename.
    fd_ = ::open(path_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) throw systemError(path_, "cannot open file", errno);
    return;
  }
  std::mt19937_64 random = seededRandom();
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string name = candidateName(path_, random);
    // Mode 0666 is narrowed by the umask, so the renamed file has the permissions of an ordinarily
    // created one. O_EXCL makes a taken name fail with EEXIST, and the loop then draws another.
    fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
      temporary_ = std::move(name);
      break;
    }
    if (errno != EEXIST) throw systemError(path_, "cannot create file", errno);
  }
  if (fd_ < 0) throw systemError(path_, "cannot create a temporary file beside it", EEXIST);
  buffer_.reserve(kBufferSize);
}

StagedOutput::~StagedOutput() {
  if (fd_ >= 0) ::close(fd_);
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

void StagedOutput::write(std::string_view bytes) {
  // With 65000 bytes buffered, a piece of 1000 would pass 65536: the buffer is flushed first and
  // the piece then starts it anew. A piece of 65536 or more goes straight out after the flush,
  // which keeps the bytes in order.
  if (buffer_.size() + bytes.size() > kBufferSize) {
    flushBuffer();
    if (bytes.size() >= kBufferSize) {
      writeAll(fd_, bytes, path_);
      return;
    }
  }
  buffer_.append(bytes);
}

void StagedOutput::flushBuffer() {
  writeAll(fd_, buffer_, path_);
  buffer_.clear();
}

void StagedOutput::closeFile() {
  const int fd = fd_;
  // Cleared before close(), so that the destructor cannot close the same number again if this
  // throws.
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) throw systemError(path_, "cannot write file", errno);
}

void StagedOutput::finish() {
  // Already finished: a commit() after finish() goes straight to the rename.
  if (fd_ < 0) return;
  flushBuffer();
  closeFile();
  std::string().swap(buffer_);
}

void StagedOutput::commit() {
  finish();
  if (temporary_.empty()) return;
  if (std::rename(temporary_.c_str(), path_.c_str()) != 0)
    throw systemError(path_, "cannot rename " + temporary_ + " into place", errno);
  // Keeps the destructor from unlinking the old name; after a failed rename it is still set and
  // the temporary is removed.
  temporary_.clear();
}

StagedName::StagedName(std::string path) : path_(std::move(path)) {
  const Existing existing = existingAt(path_);
  if (existing.directory) throw systemError(path_, "cannot create file", EISDIR);
  if (existing.exists && !existing.regular) throw Stop(ExitStatus::kSystemFailure, path_ + ": not a regular file");
  std::string pattern = (fs::path(directoryOf(path_)) / ("." + fs::path(path_).filename().string() + ".XXXXXX")).string();
  // mkdtemp replaces the XXXXXX in `pattern` itself, which then holds the directory's real name.
  if (::mkdtemp(pattern.data()) == nullptr) throw systemError(path_, "cannot create a temporary directory beside it", errno);
  directory_ = pattern;
  temporary_ = (fs::path(directory_) / fs::path(path_).filename()).string();
}

StagedName::~StagedName() {
  std::error_code ec;
  // The error code overload is used because a destructor must not throw.
  if (!directory_.empty()) fs::remove_all(directory_, ec);
}

void StagedName::commit() {
  if (std::rename(temporary_.c_str(), path_.c_str()) != 0)
    throw systemError(path_, "cannot rename " + temporary_ + " into place", errno);
}

void writeFileAtomically(const std::string& path, std::string_view content) {
  StagedOutput out(path);
  out.write(content);
  out.commit();
}

}  // namespace kova::stats
