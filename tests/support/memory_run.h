#pragma once

#include <filesystem>
#include <string>

#include "support/run_directory.h"
#include "textio/memory_file_system.h"

namespace kova::testing {

// Every regular file of `directory` (an example or a fixture) copied into
// `files` under its own name.
void loadDirectory(MemoryFileSystem& files, const std::filesystem::path& directory);

// Runs the program in this process on `files`, the console captured and
// standard input empty.
RunDirectory::Result runInMemory(MemoryFileSystem& files);

}  // namespace kova::testing
