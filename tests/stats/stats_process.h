#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

#include "tools/stats/commands/command_line.h"

namespace kova::stats {

// kova-stats as a process of its own (a fork of the test running the
// program's entry), for what only a process shows: signals, limits, the
// status it ends with.
struct ProcessRun {
  bool exited = false;  // false: ended by a signal
  int status = -1;      // the exit status, or the signal
  std::string err;
};

struct ProcessOptions {
  bool closedPipeOutput = false;  // standard output a pipe whose reader has gone
  long fileSizeLimit = -1;        // RLIMIT_FSIZE in bytes
  long memoryHeadroom = -1;       // RLIMIT_AS: this many bytes above what the test maps already
};

inline long mappedBytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  statm >> pages;
  return pages * ::sysconf(_SC_PAGESIZE);
}

// Standard error comes back through a pipe: a file would be held to the
// file size limit too.
inline ProcessRun runStatsProcess(const std::vector<std::string>& arguments, const ProcessOptions& options) {
  int errEnds[2] = {-1, -1};
  if (::pipe(errEnds) != 0) return {};
  int pipeEnds[2] = {-1, -1};
  if (options.closedPipeOutput) {
    if (::pipe(pipeEnds) != 0) return {};
    ::close(pipeEnds[0]);  // no reader from the start: every write to the pipe fails
  }
  const long mapped = mappedBytes();
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(errEnds[0]);
    if (::dup2(errEnds[1], 2) < 0) ::_exit(127);
    if (options.closedPipeOutput) {
      ::dup2(pipeEnds[1], 1);
    } else {
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
    }
    if (options.fileSizeLimit >= 0) {
      struct rlimit r = {static_cast<rlim_t>(options.fileSizeLimit), static_cast<rlim_t>(options.fileSizeLimit)};
      ::setrlimit(RLIMIT_FSIZE, &r);
    }
    if (options.memoryHeadroom >= 0) {
      const rlim_t limit = static_cast<rlim_t>(mapped + options.memoryHeadroom);
      struct rlimit r = {limit, limit};
      ::setrlimit(RLIMIT_AS, &r);
    }
    ::_exit(runStatsProgram(arguments));
  }
  if (options.closedPipeOutput) ::close(pipeEnds[1]);
  ::close(errEnds[1]);
  ProcessRun r;
  char buffer[4096];
  for (ssize_t n; (n = ::read(errEnds[0], buffer, sizeof buffer)) != 0;)
    if (n > 0) r.err.append(buffer, static_cast<size_t>(n));
    else if (errno != EINTR) break;
  ::close(errEnds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  r.exited = WIFEXITED(status);
  r.status = r.exited ? WEXITSTATUS(status) : WTERMSIG(status);
  return r;
}

}  // namespace kova::stats
