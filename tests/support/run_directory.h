#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace kova::testing {

// A scratch working directory for running the kova program on small files.
class RunDirectory {
 public:
  explicit RunDirectory(const std::string& name);
  ~RunDirectory();
  const std::filesystem::path& path() const { return path_; }

  // Writes a file of lines, each ended by CR LF.
  void write(const std::string& name, const std::vector<std::string>& lines) const;
  // Copies every file of a directory (a fixture or an example) into this one.
  void copyFrom(const std::filesystem::path& source) const;
  std::string read(const std::string& name) const;
  std::vector<std::string> lines(const std::string& name) const;  // without CR LF
  bool exists(const std::string& name) const;

  struct Result {
    int exitStatus;
    std::string standardOutput;
    std::string standardError;
  };
  // Runs the kova program here, standard input from /dev/null.
  Result run() const;
  // The same with command line arguments, each passed as one word.
  Result runWith(const std::vector<std::string>& arguments) const;

  // How runWith() starts the program.
  struct RunOptions {
    std::vector<std::string> arguments;
    std::string standardInput = "/dev/null";  // a path; empty: standard input closed
    bool silentPipeInput = false;              // standard input a pipe that stays open and never says anything
    bool closeStandardOutput = false;          // kova >&-
    bool brokenPipeOutput = false;             // standard output a pipe whose reader has gone (kova | head)
    bool discardStandardOutput = false;        // standard output to /dev/null
    bool closeStandardError = false;           // kova 2>&-
    long fileSizeLimit = -1;                   // bytes any file may grow to (a small disk); -1: none
    long addressSpaceLimit = -1;               // bytes of memory the program may map; -1: none.
                                               // Not applied to a sanitizer build, which maps terabytes.
    int timeoutSeconds = 60;                   // killed after that: status -1
  };
  Result runWith(const RunOptions& options) const;

 private:
  std::filesystem::path path_;
};

// `text` padded with blanks (or cut) to `length` characters: a fixed-width text.
inline std::string padded(std::string text, size_t length) {
  text.resize(length, ' ');
  return text;
}

// The names in `dir` of outputs not yet put in place (NAME.DLY.kova-tmp....).
std::vector<std::string> temporariesIn(const std::filesystem::path& dir);

// The run start time in banners and trailers, replaced by a fixed mask.
std::string maskRunTimes(const std::string& text);

}  // namespace kova::testing
