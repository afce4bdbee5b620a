#include "support/run_directory.h"

#include <sys/wait.h>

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

RunDirectory::Result RunDirectory::run() const { return runWith({}); }

RunDirectory::Result RunDirectory::runWith(const std::vector<std::string>& arguments) const {
  fs::path out = path_ / ".stdout";
  fs::path err = path_ / ".stderr";
  std::string command = "cd '" + path_.string() + "' && '" KOVA_BINARY "'";
  for (const std::string& a : arguments) command += " '" + a + "'";
  command += " </dev/null >'" + out.string() + "' 2>'" + err.string() + "'";
  int status = std::system(command.c_str());
  Result result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read(".stdout"), read(".stderr")};
  fs::remove(out);
  fs::remove(err);
  return result;
}

std::string maskRunTimes(const std::string& text) {
  // Banner: "KOVA v.0722  YYYY  MM  DD  hh:mm:ss"; trailer: "Y-M-D  yyyyy mmmmm ddddd".
  static const std::regex banner(R"((KOVA v\.0722  )[ 0-9]{12}  [ 0-9]{2}:[ 0-9]{2}:[ 0-9]{2})");
  static const std::regex trailer(R"((Y-M-D  )[ 0-9-]{15})");
  std::string masked = std::regex_replace(text, banner, "$1YYYY  MM  DD  hh:mm:ss");
  return std::regex_replace(masked, trailer, "$1yyyyy mmmmm ddddd");
}

}  // namespace kova::testing
