#include <gtest/gtest.h>

#include "support/run_directory.h"

namespace kova::testing {
namespace {

TEST(MinimalExample, RunsBothRunsAndExitsZero) {
  RunDirectory dir("minimal");
  dir.copyFrom(KOVA_EXAMPLES_DIR "/minimal");
  RunDirectory::Result result = dir.run();
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(result.standardOutput, "  ASTN    FARM1               \n  ASTN    FARM2               \n");
  for (const char* name : {"FARM1.OUT", "FARM1.DLY", "FARM1.ERR", "FARM2.OUT", "FARM2.DLY", "FARM2.ERR"})
    EXPECT_TRUE(dir.exists(name)) << name;
}

}  // namespace
}  // namespace kova::testing
