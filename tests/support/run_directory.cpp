#include "support/run_directory.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

namespace kova::testing {
namespace fs = std::filesystem;

RunDirectory::RunDirectory(const std::string& name) {
  path_ = fs::temp_directory_path() / ("kova-test-" + name + "-" + std::to_string(::getpid()));
  fs::remove_all(path_);
  fs::create_directories(path_);
}

RunDirectory::~RunDirectory() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

void RunDirectory::write(const std::string& name, const std::vector<std::string>& lines) const {
  std::ofstream out(path_ / name, std::ios::binary);
  for (const std::string& line : lines) out << line << "\r\n";
}

void RunDirectory::copyFrom(const fs::path& source) const {
  for (const auto& entry : fs::directory_iterator(source))
    if (entry.is_regular_file()) fs::copy_file(entry.path(), path_ / entry.path().filename(),
                                               fs::copy_options::overwrite_existing);
}

std::string RunDirectory::read(const std::string& name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> RunDirectory::lines(const std::string& name) const {
  std::vector<std::string> result;
  std::string text = read(name);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    result.push_back(line);
    start = end + 1;
  }
  return result;
}

bool RunDirectory::exists(const std::string& name) const { return fs::exists(path_ / name); }

RunDirectory::Result RunDirectory::run() const { return runWith(RunOptions{}); }

RunDirectory::Result RunDirectory::runWith(const std::vector<std::string>& arguments) const {
  RunOptions options;
  options.arguments = arguments;
  return runWith(options);
}

RunDirectory::Result RunDirectory::runWith(const RunOptions& options) const {
  const std::string out = (path_ / ".stdout").string();
  const std::string err = (path_ / ".stderr").string();
  int silent[2] = {-1, -1};
  if (options.silentPipeInput && ::pipe(silent) != 0) return {-1, "", "pipe failed"};
  int broken[2] = {-1, -1};
  if (options.brokenPipeOutput) {
    if (::pipe(broken) != 0) return {-1, "", "pipe failed"};
    ::close(broken[0]);  // every write to the pipe now fails
  }
  pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(path_.c_str()) != 0) ::_exit(127);
    auto redirect = [](const std::string& file, int fd, int flags) {
      int opened = ::open(file.c_str(), flags, 0644);
      if (opened < 0 || ::dup2(opened, fd) < 0) ::_exit(127);
      ::close(opened);
    };
    if (options.silentPipeInput) {
      ::dup2(silent[0], 0);
      ::close(silent[0]);
      ::close(silent[1]);
    } else if (options.standardInput.empty()) {
      ::close(0);
    } else {
      redirect(options.standardInput, 0, O_RDONLY);
    }
    redirect(options.discardStandardOutput ? "/dev/null" : out, 1, O_WRONLY | O_CREAT | O_TRUNC);
    redirect(err, 2, O_WRONLY | O_CREAT | O_TRUNC);
    if (options.closeStandardOutput) ::close(1);
    if (options.brokenPipeOutput) {
      ::dup2(broken[1], 1);
      ::close(broken[1]);
    }
    if (options.closeStandardError) ::close(2);
    // The program gets the signals' default actions, whatever the test
    // runner's are: kova itself must ignore SIGPIPE and SIGXFSZ.
    ::signal(SIGPIPE, SIG_DFL);
    ::signal(SIGXFSZ, SIG_DFL);
    if (options.fileSizeLimit >= 0) {
      // Past the limit write() fails with EFBIG, as on a full disk.
      rlim_t limit = static_cast<rlim_t>(options.fileSizeLimit);
      struct rlimit r = {limit, limit};
      ::setrlimit(RLIMIT_FSIZE, &r);
    }
#if !defined(KOVA_SANITIZED_BUILD)
    if (options.addressSpaceLimit >= 0) {
      rlim_t limit = static_cast<rlim_t>(options.addressSpaceLimit);
      struct rlimit r = {limit, limit};
      ::setrlimit(RLIMIT_AS, &r);
    }
#endif
    std::vector<char*> argv{const_cast<char*>(KOVA_BINARY)};
    for (const std::string& a : options.arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(KOVA_BINARY, argv.data());
    ::_exit(127);
  }
  if (silent[0] >= 0) ::close(silent[0]);  // the write end stays open until the child ends
  if (broken[1] >= 0) ::close(broken[1]);
  int status = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
  bool killed = false;
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      killed = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (silent[1] >= 0) ::close(silent[1]);
  Result result{!killed && WIFEXITED(status) ? WEXITSTATUS(status) : -1, read(".stdout"), read(".stderr")};
  fs::remove(out);
  fs::remove(err);
  return result;
}

std::vector<std::string> temporariesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    if (name.find(".kova-tmp.") != std::string::npos) names.push_back(name);
  }
  return names;
}

std::string maskRunTimes(const std::string& text) {
  // Banner: "KOVA v.0722  YYYY  MM  DD  hh:mm:ss"; trailer: "Y-M-D  yyyyy mmmmm ddddd".
  static const std::regex banner(R"((KOVA v\.0722  )[ 0-9]{12}  [ 0-9]{2}:[ 0-9]{2}:[ 0-9]{2})");
  static const std::regex trailer(R"((Y-M-D  )[ 0-9-]{15})");
  std::string masked = std::regex_replace(text, banner, "$1YYYY  MM  DD  hh:mm:ss");
  return std::regex_replace(masked, trailer, "$1yyyyy mmmmm ddddd");
}

}  // namespace kova::testing
