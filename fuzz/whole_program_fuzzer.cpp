// The whole program in this process, on the small example station held in
// memory with one of its input files replaced by the fuzz input: the first
// byte chooses the file (modulo 10) and, above that, the options of the run
// (daily extra file, a default realization); the rest is the file's content.
// Every input must end in a status, never in a crash, a hang or a leak.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "app/run_loop.h"
#include "textio/memory_file_system.h"

namespace {

constexpr const char* kReplaced[] = {"KOVARUN.DAT", "KOVAFILE.DAT", "SITES.LST",  "STATS.LST",
                                     "WIND.LST",    "SITE1.DAT",    "STATS1.DAT", "WIND1.DAT",
                                     "OBS.DLY",     "STATS1.DAT.FIT"};
constexpr std::size_t kFiles = sizeof kReplaced / sizeof kReplaced[0];

// The example's files, read once.
const std::map<std::string, std::string>& exampleFiles() {
  static const std::map<std::string, std::string> files = [] {
    std::map<std::string, std::string> all;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(KOVA_EXAMPLES_DIR) + "/minimal")) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::ostringstream s;
      s << in.rdbuf();
      all[entry.path().filename().string()] = s.str();
    }
    // A measured file the fuzzer can name from a site file.
    all["OBS.DLY"] = "  1990   1   1 250.0   5.0  -2.0   0.0  0.60   3.0\r\n"
                     "  1990   1   2 250.0   6.0  -1.0   4.0  0.60   3.0\r\n";
    return all;
  }();
  return files;
}

// Runs beyond a few years make an input slow, not wrong: the fuzzer skips
// site files that ask for more, so that it spends its time on the readers.
bool asksForLongRuns(const std::string& site) {
  size_t line4 = 0;
  for (int n = 0; n < 3; ++n) {
    line4 = site.find('\n', line4);
    if (line4 == std::string::npos) return false;
    ++line4;
  }
  std::string years = site.substr(line4, 4);
  try {
    return std::stol(years) > 5;
  } catch (...) {
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const char* replaced = kReplaced[data[0] % kFiles];
  // Selectors below kFiles run as the program does without options.
  const unsigned options = data[0] / kFiles;
  kova::RunOptions runOptions;
  runOptions.dailyExtra = (options & 1u) != 0;
  kova::Realization realization;
  if (options & 2u) realization.number = (options & 8u) ? 735 : 1;
  if (options & 4u) realization.family = kova::StreamFamily::kPcg32;
  std::string content(reinterpret_cast<const char*>(data + 1), size - 1);
  if (std::string(replaced) == "SITE1.DAT" && asksForLongRuns(content)) return 0;

  kova::MemoryFileSystem files;
  for (const auto& [name, text] : exampleFiles()) files.add(name, text);
  files.add(replaced, content);
  static std::FILE* discard = std::fopen("/dev/null", "r+");
  kova::runProgram(files, {discard, discard, discard}, {}, realization, runOptions);
  return 0;
}
