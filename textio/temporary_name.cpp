#include "textio/temporary_name.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

namespace kova {
namespace {

constexpr std::string_view kMarker = ".kova-tmp.";

std::string hostName() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
  std::string host(name);
  if (host.size() > 64) host.resize(64);
  for (char& c : host) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.';
    if (!plain) c = '_';
  }
  return host;
}

const std::string& thisHost() {
  static const std::string host = hostName();
  return host;
}

// Digits only, and a value that fits.
bool parseNumber(std::string_view text, long& value) {
  if (text.empty() || text.size() > 18) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && value >= 0;
}

// The owner's process id when `rest` is "HOST.PID.SERIAL" of this machine.
bool ownerOnThisHost(std::string_view rest, long& pid) {
  const std::string& host = thisHost();
  if (!rest.starts_with(host) || rest.size() <= host.size() || rest[host.size()] != '.') return false;
  rest.remove_prefix(host.size() + 1);
  const size_t dot = rest.find('.');
  long serial = 0;
  return dot != std::string_view::npos && parseNumber(rest.substr(0, dot), pid) &&
         parseNumber(rest.substr(dot + 1), serial);
}

bool processHasEnded(long pid) {
  if (pid <= 0 || pid == static_cast<long>(::getpid()) || pid > static_cast<long>(static_cast<pid_t>(~0u >> 1)))
    return false;
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace

std::string directoryOf(std::string_view name) {
  const size_t slash = name.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(name.substr(0, slash + 1));
}

std::string withoutDirectory(std::string_view name) {
  const size_t slash = name.rfind('/');
  return std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
}

std::string temporaryPrefix(std::string_view target) { return withoutDirectory(target).append(kMarker); }

std::string temporaryNameFor(std::string_view target, unsigned long serial) {
  return std::string(target)
      .append(kMarker)
      .append(thisHost())
      .append(".")
      .append(std::to_string(::getpid()))
      .append(".")
      .append(std::to_string(serial));
}

std::string targetOfTemporary(std::string_view name) {
  const size_t marker = name.rfind(kMarker);
  if (marker == std::string_view::npos) return "";
  const std::string_view rest = name.substr(marker + kMarker.size());
  // HOST.PID.SERIAL, whatever the host: the last two parts are numbers.
  const size_t last = rest.rfind('.');
  if (last == std::string_view::npos || last == 0) return "";
  const size_t before = rest.rfind('.', last - 1);
  long number = 0;
  if (before == std::string_view::npos || !parseNumber(rest.substr(last + 1), number) ||
      !parseNumber(rest.substr(before + 1, last - before - 1), number))
    return "";
  return std::string(name.substr(0, marker));
}

bool isStaleTemporaryOf(std::string_view entry, std::string_view target) {
  const std::string prefix = temporaryPrefix(target);
  if (!entry.starts_with(prefix)) return false;
  long pid = 0;
  return ownerOnThisHost(entry.substr(prefix.size()), pid) && processHasEnded(pid);
}

void removeStaleTemporaries(FileSystem& files, const std::string& target) {
  const std::string directory = directoryOf(target);
  for (const std::string& entry : files.entries(directory, temporaryPrefix(target)))
    if (isStaleTemporaryOf(entry, target)) files.remove(directory + entry);
}

}  // namespace kova
