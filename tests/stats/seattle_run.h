#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/run_directory.h"

namespace kova::stats {

// The uncalibrated Seattle example station run for `years` years from the given month
// and day of 2012 under the run name `name`, with the kova command line
// `arguments`.
inline void runSeattleStation(const kova::testing::RunDirectory& dir, const std::string& name, int years, int month,
                              int day, const std::vector<std::string>& arguments = {}) {
  dir.copyFrom(KOVA_EXAMPLES_DIR "/seattle-uncalibrated");
  std::vector<std::string> site = dir.lines("SEATTLE.SIT");
  char line[40];
  std::snprintf(line, sizeof line, "%4d2012%4d%4d   0   0   0   0", years, month, day);
  site[3] = line;
  dir.write("SEATTLE.SIT", site);
  dir.write("KOVARUN.DAT", {"'" + name + "' 1 1 1", "'STOP' 0 0 0"});
  kova::testing::RunDirectory::Result r = dir.runWith(arguments);
  ASSERT_EQ(r.exitStatus, 0) << r.standardError;
}

// A fixed-column field of a line without its blanks: columns first..first+width-1.
inline std::string trimmedColumns(const std::string& line, size_t first, size_t width) {
  std::string f = first - 1 < line.size() ? line.substr(first - 1, width) : std::string();
  const size_t a = f.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return f.substr(a, f.find_last_not_of(' ') - a + 1);
}

}  // namespace kova::stats
