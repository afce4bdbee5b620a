#include "support/memory_run.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/run_loop.h"

namespace kova::testing {
namespace {

std::string contentOf(std::FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
  return text;
}

}  // namespace

void loadDirectory(MemoryFileSystem& files, const std::filesystem::path& directory) {
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    files.add(entry.path().filename().string(), s.str());
  }
}

RunDirectory::Result runInMemory(MemoryFileSystem& files) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  std::FILE* in = std::fopen("/dev/null", "r");
  int status = runProgram(files, {out, err, in});
  RunDirectory::Result result{status, contentOf(out), contentOf(err)};
  std::fclose(out);
  std::fclose(err);
  std::fclose(in);
  return result;
}

}  // namespace kova::testing
