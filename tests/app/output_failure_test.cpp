// Outputs that cannot be written end the program with status 1 and one
// line naming the file and the system's reason; the other outputs are
// flushed and closed. The daily output goes out in blocks of 64 KiB.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "support/memory_run.h"
#include "support/run_directory.h"

namespace kova::testing {
namespace {

const std::filesystem::path kSeattle = std::filesystem::path(KOVA_EXAMPLES_DIR) / "seattle-uncalibrated";
const std::filesystem::path kMinimal = std::filesystem::path(KOVA_EXAMPLES_DIR) / "minimal";

TEST(OutputBlocks, DailyOutputOfAWholeRunGoesOutInBlocksOf64KiB) {
  MemoryFileSystem files;
  loadDirectory(files, kSeattle);
  RunDirectory::Result result = runInMemory(files);
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;
  const std::vector<size_t>& writes = files.writes("SEATTLE.DLY");
  ASSERT_GE(writes.size(), 10u) << "100 years of daily records";
  for (size_t i = 0; i + 1 < writes.size(); ++i) ASSERT_EQ(writes[i], 65536u) << "write " << i;
  EXPECT_GT(writes.back(), 0u);
  EXPECT_LE(writes.back(), 65536u);
  EXPECT_EQ(std::accumulate(writes.begin(), writes.end(), size_t{0}), files.content("SEATTLE.DLY").size());
  EXPECT_TRUE(files.closed("SEATTLE.DLY"));
}

// The files held in memory behave as the disk's: the same run gives the
// same bytes either way.
TEST(OutputBlocks, RunInMemoryWritesWhatTheDiskRunWrites) {
  MemoryFileSystem files;
  loadDirectory(files, kMinimal);
  RunDirectory::Result memory = runInMemory(files);
  RunDirectory dir("memory-vs-disk");
  dir.copyFrom(kMinimal);
  RunDirectory::Result disk = dir.run();
  ASSERT_EQ(memory.exitStatus, 0) << memory.standardError;
  ASSERT_EQ(disk.exitStatus, 0) << disk.standardError;
  EXPECT_EQ(memory.standardOutput, disk.standardOutput);
  for (const char* name : {"FARM1.OUT", "FARM1.DLY", "FARM1.ERR", "FARM2.OUT", "FARM2.DLY", "FARM2.ERR"})
    EXPECT_EQ(maskRunTimes(files.content(name)), maskRunTimes(dir.read(name))) << name;
}

struct WriteFailure {
  const char* name;
  const char* file;   // the output that fails
  size_t limit;       // bytes that reach it first
  int error;
  bool atClose;       // the close fails instead of a write
  const char* message;
};

void PrintTo(const WriteFailure& c, std::ostream* os) { *os << c.name; }

class OutputWriteFailure : public ::testing::TestWithParam<WriteFailure> {};

TEST_P(OutputWriteFailure, EndsWithStatusOneNamingTheFile) {
  const WriteFailure& c = GetParam();
  MemoryFileSystem files;
  loadDirectory(files, kMinimal);
  if (c.atClose) files.failClose(c.file, c.error);
  else files.failWrites(c.file, c.limit, c.error);
  RunDirectory::Result result = runInMemory(files);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.standardError, std::string("kova: ") + c.message + "\n");
  // Everything else written so far reached its file and was closed.
  for (const char* name : {"FARM1.OUT", "FARM1.DLY", "FARM1.ERR", "FARM2.OUT", "FARM2.DLY", "FARM2.ERR"}) {
    if (!files.exists(name) || name == std::string(c.file)) continue;
    EXPECT_TRUE(files.closed(name)) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, OutputWriteFailure,
    ::testing::Values(
        WriteFailure{"dailyFullAtOnce", "FARM1.DLY", 0, ENOSPC, false,
                     "FARM1.DLY: cannot write: No space left on device"},
        WriteFailure{"dailyFullAtTheEndOfTheRun", "FARM1.DLY", 40000, ENOSPC, false,
                     "FARM1.DLY: cannot write: No space left on device"},
        WriteFailure{"summaryFull", "FARM1.OUT", 1000, ENOSPC, false,
                     "FARM1.OUT: cannot write: No space left on device"},
        WriteFailure{"errorReportFull", "FARM1.ERR", 10, ENOSPC, false,
                     "FARM1.ERR: cannot write: No space left on device"},
        WriteFailure{"secondRunSummaryFull", "FARM2.OUT", 0, ENOSPC, false,
                     "FARM2.OUT: cannot write: No space left on device"},
        WriteFailure{"dailyTooLarge", "FARM2.DLY", 4096, EFBIG, false, "FARM2.DLY: cannot write: File too large"},
        WriteFailure{"dailyCloseFails", "FARM2.DLY", 0, EIO, true, "FARM2.DLY: cannot close: Input/output error"},
        WriteFailure{"summaryCloseFails", "FARM1.OUT", 0, EIO, true,
                     "FARM1.OUT: cannot close: Input/output error"}),
    [](const auto& info) { return std::string(info.param.name); });

// The first run's outputs are complete on the disk when the second run's fail.
TEST(OutputWriteFailure, EarlierRunsKeepTheirOutputs) {
  MemoryFileSystem reference;
  loadDirectory(reference, kMinimal);
  ASSERT_EQ(runInMemory(reference).exitStatus, 0);
  MemoryFileSystem files;
  loadDirectory(files, kMinimal);
  files.failWrites("FARM2.ERR", 0, ENOSPC);
  ASSERT_EQ(runInMemory(files).exitStatus, 1);
  for (const char* name : {"FARM1.OUT", "FARM1.DLY", "FARM1.ERR"})
    EXPECT_EQ(maskRunTimes(files.content(name)), maskRunTimes(reference.content(name))) << name;
}

// A read error of the system is a system failure, never an abort; what the
// run wrote before it is kept.
TEST(InputReadFailure, EndsWithStatusOneNamingTheFileAndLine) {
  MemoryFileSystem files;
  loadDirectory(files, kMinimal);
  files.failReads("STATS1.DAT", 300, EIO);  // within line 4
  RunDirectory::Result result = runInMemory(files);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.standardError, "kova: STATS1.DAT, line 4: cannot read: Input/output error\n");
  // The run that stopped leaves neither outputs nor temporaries.
  MemoryFileSystem inputs;
  loadDirectory(inputs, kMinimal);
  EXPECT_EQ(files.names(), inputs.names());
}

// The real device and a real file size limit, through the program's own
// process: no root needed.
class DevFullOutput : public ::testing::TestWithParam<const char*> {};

TEST_P(DevFullOutput, EndsWithStatusOneNamingTheFile) {
  RunDirectory dir(std::string("dev-full-") + (GetParam() + 8));
  dir.copyFrom(kSeattle);
  std::filesystem::create_symlink("/dev/full", dir.path() / GetParam());
  RunDirectory::Result result = dir.run();
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.standardError, std::string("kova: ") + GetParam() + ": cannot write: No space left on device\n");
  EXPECT_EQ(result.standardOutput, "  ASTN    SEATTLE             \n");
}

INSTANTIATE_TEST_SUITE_P(Outputs, DevFullOutput, ::testing::Values("SEATTLE.OUT", "SEATTLE.DLY", "SEATTLE.ERR"),
                         [](const auto& info) { return std::string(info.param).substr(8); });

TEST(SmallDisk, FileSizeLimitEndsWithStatusOne) {
  RunDirectory dir("small-disk");
  dir.copyFrom(kSeattle);
  RunDirectory::RunOptions options;
  options.fileSizeLimit = 64 * 1024;
  RunDirectory::Result result = dir.runWith(options);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.standardError, "kova: SEATTLE.DLY: cannot write: File too large\n");
  EXPECT_FALSE(dir.exists("SEATTLE.DLY")) << "no part of a file is put in place";
  EXPECT_EQ(temporariesIn(dir.path()), std::vector<std::string>{});
}

// kova | head -n1: the reader of standard output has gone. Every run is
// still made and written, and the status says standard output failed.
TEST(ConsoleOutput, BrokenPipeStillMakesEveryRun) {
  RunDirectory reference("broken-pipe-reference");
  reference.copyFrom(kMinimal);
  ASSERT_EQ(reference.run().exitStatus, 0);
  RunDirectory dir("broken-pipe");
  dir.copyFrom(kMinimal);
  RunDirectory::RunOptions options;
  options.brokenPipeOutput = true;
  RunDirectory::Result result = dir.runWith(options);
  EXPECT_EQ(result.exitStatus, 1) << "-1: ended by a signal";
  EXPECT_EQ(result.standardError, "kova: standard output: cannot write: Broken pipe\n");
  for (const char* name : {"FARM1.OUT", "FARM1.DLY", "FARM1.ERR", "FARM2.OUT", "FARM2.DLY", "FARM2.ERR"})
    EXPECT_EQ(maskRunTimes(dir.read(name)), maskRunTimes(reference.read(name))) << name;
}

TEST(ConsoleOutput, FullStandardOutputEndsWithStatusOne) {
  RunDirectory dir("full-console");
  dir.copyFrom(kMinimal);
  std::string command = "cd '" + dir.path().string() + "' && '" KOVA_BINARY "' </dev/null >/dev/full 2>.err";
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(dir.read(".err"), "kova: standard output: cannot write: No space left on device\n");
}

}  // namespace
}  // namespace kova::testing
