#include "inputs/input_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "support/run_directory.h"
#include "support/station_files.h"

namespace kova::testing {
namespace {

using Severity = InputCheck::Severity;

std::string findingsOf(const InputCheck& check) {
  std::string s;
  for (const InputCheck::Finding& f : check.findings)
    s += (f.severity == Severity::kError ? "error: " : "warning: ") + f.where + ": " + f.what + "\n";
  return s;
}

void replaceLine(const RunDirectory& dir, const std::string& file, size_t index, const std::string& text) {
  std::vector<std::string> lines = dir.lines(file);
  if (lines.size() <= index) lines.resize(index + 1);
  lines[index] = text;
  dir.write(file, lines);
}

struct CheckCase {
  const char* name;
  std::function<void(const RunDirectory&)> mistype;
  int exitStatus;
  const char* where;  // of the one expected finding
  const char* what;   // a part of its text
};

class InputCheckCases : public ::testing::TestWithParam<CheckCase> {};

TEST_P(InputCheckCases, FlagsTheMistypedField) {
  const CheckCase& c = GetParam();
  RunDirectory dir(std::string("check-") + c.name);
  writeStation(dir, {1, 2012, 1, 1});
  dir.write("KOVARUN.DAT", {"'RUN1' 1 1 1", "'STOP' 0 0 0"});
  c.mistype(dir);
  const InputCheck check = checkInputs(dir.path());
  EXPECT_EQ(check.exitStatus(), c.exitStatus) << findingsOf(check);
  if (c.where[0] == '\0') {
    EXPECT_TRUE(check.findings.empty()) << findingsOf(check);
    return;
  }
  const bool found = std::any_of(check.findings.begin(), check.findings.end(), [&](const InputCheck::Finding& f) {
    return f.where == c.where && f.what.find(c.what) != std::string::npos;
  });
  EXPECT_TRUE(found) << "wanted " << c.where << ": ..." << c.what << "...\nfound:\n" << findingsOf(check);
}

const char* kCoordinates = "   45.00  -93.00    1.00  250.00   10.00    0.75    1.30    0.50";

INSTANTIATE_TEST_SUITE_P(
    Mistakes, InputCheckCases,
    ::testing::Values(
        CheckCase{"clean", [](const RunDirectory&) {}, 0, "", ""},
        // Typed with single blanks: read as 100 years from 2012, month 11, day 0.
        CheckCase{"single_blanks_years", [](const RunDirectory& d) { replaceLine(d, "SITE1.DAT", 3, "100 2012 1 1 0 0 0 0"); },
                  2, "SITE1.DAT, line 4, columns 1-4", "does not end in the field's last column: read as 100"},
        CheckCase{"single_blanks_month", [](const RunDirectory& d) { replaceLine(d, "SITE1.DAT", 3, "100 2012 1 1 0 0 0 0"); },
                  2, "SITE1.DAT, line 4, columns 9-12", "blanks inside the number ' 1 1': read as 11"},
        CheckCase{"single_blanks_day", [](const RunDirectory& d) { replaceLine(d, "SITE1.DAT", 3, "100 2012 1 1 0 0 0 0"); },
                  2, "SITE1.DAT, line 4", "start day 0 is below 1"},
        CheckCase{"latitude_without_point",
                  [](const RunDirectory& d) {
                    replaceLine(d, "SITE1.DAT", 4, std::string("      41") + (kCoordinates + 8));
                  },
                  1, "SITE1.DAT, line 5, columns 1-8", "no decimal point in '      41': read with 2 implied decimals as 0.41"},
        CheckCase{"latitude_out_of_range",
                  [](const RunDirectory& d) { replaceLine(d, "SITE1.DAT", 4, std::string("   95.00") + (kCoordinates + 8)); },
                  2, "SITE1.DAT, line 5", "latitude 95 is outside -90 to 90"},
        CheckCase{"longitude_out_of_range",
                  [](const RunDirectory& d) {
                    replaceLine(d, "SITE1.DAT", 4, std::string("   45.00 -200.00") + (kCoordinates + 16));
                  },
                  1, "SITE1.DAT, line 5", "longitude -200 is outside -180 to 180"},
        CheckCase{"start_day_past_month",
                  [](const RunDirectory& d) { replaceLine(d, "SITE1.DAT", 3, "   12012   4  31   0   0   0   0"); }, 1,
                  "SITE1.DAT, line 4", "start day 31 is outside month 4 (30 days)"},
        CheckCase{"no_leap_day",
                  [](const RunDirectory& d) { replaceLine(d, "SITE1.DAT", 3, "   12013   2  29   0   0   0   0"); }, 1,
                  "SITE1.DAT, line 4", "start day 29 is outside month 2 (28 days)"},
        CheckCase{"month_13",
                  [](const RunDirectory& d) { replaceLine(d, "SITE1.DAT", 3, "   12012  13   1   0   0   0   0"); }, 2,
                  "SITE1.DAT, line 4", "beginning month 13 is not a month 1-12"},
        CheckCase{"unreadable_field",
                  [](const RunDirectory& d) { replaceLine(d, "SITE1.DAT", 3, "   1201X   1   1   0   0   0   0"); }, 2,
                  "SITE1.DAT, line 4, columns 5-8", "cannot read '201X' as a number"},
        CheckCase{"missing_statistics",
                  [](const RunDirectory& d) { std::filesystem::remove(d.path() / "STATS1.DAT"); }, 2, "STATS1.DAT",
                  "missing (named by STATS.LST)"},
        CheckCase{"statistics_in_other_case",
                  [](const RunDirectory& d) {
                    std::filesystem::rename(d.path() / "STATS1.DAT", d.path() / "stats1.dat");
                  },
                  2, "STATS1.DAT", "stats1.dat differs from it only in case"},
        CheckCase{"short_statistics",
                  [](const RunDirectory& d) {
                    std::vector<std::string> lines = d.lines("STATS1.DAT");
                    lines.resize(10);
                    d.write("STATS1.DAT", lines);
                  },
                  2, "STATS1.DAT, line 11", "end of file: no PW/W line"},
        CheckCase{"site_not_in_list", [](const RunDirectory& d) { d.write("KOVARUN.DAT", {"'RUN1' 4 1 1", "'STOP' 0 0 0"}); },
                  2, "SITES.LST", "no site number 4"},
        CheckCase{"wind_not_in_list", [](const RunDirectory& d) { d.write("KOVARUN.DAT", {"'RUN1' 1 1 7", "'STOP' 0 0 0"}); },
                  2, "WIND.LST", "no wind number 7"},
        CheckCase{"no_previous_wind", [](const RunDirectory& d) { d.write("KOVARUN.DAT", {"'RUN1' 1 1 -1", "'STOP' 0 0 0"}); },
                  2, "KOVARUN.DAT, run 1", "no previous run's wind file"},
        CheckCase{"realization_shown", [](const RunDirectory& d) { d.write("KOVARUN.DAT", {"'RUN1' 1 1 1 12 PCG32", "'STOP' 0 0 0"}); },
                  0, "", ""},
        CheckCase{"realization_beyond_capacity",
                  [](const RunDirectory& d) { d.write("KOVARUN.DAT", {"'RUN1' 1 1 1 736", "'STOP' 0 0 0"}); }, 2,
                  "KOVARUN.DAT, run 1", "realization 736 is beyond the 735 realizations of the MINSTD streams"},
        CheckCase{"realization_too_long",
                  [](const RunDirectory& d) {
                    d.write("KOVARUN.DAT", {"'RUN1' 1 1 1 3", "'STOP' 0 0 0"});
                    replaceLine(d, "SITE1.DAT", 3, " 5002012   1   1   0   0   0   0");
                  },
                  2, "KOVARUN.DAT, run 1", "allow runs of at most 300 years; this run asks for 500"},
        CheckCase{"realization_with_cycles",
                  [](const RunDirectory& d) {
                    d.write("KOVARUN.DAT", {"'RUN1' 1 1 1 3", "'STOP' 0 0 0"});
                    replaceLine(d, "SITE1.DAT", 3, "   12012   1   1   0   0   5   0");
                  },
                  2, "KOVARUN.DAT, run 1", "realization 3 and 5 generator cycles in SITE1.DAT"},
        CheckCase{"realization_not_whole",
                  [](const RunDirectory& d) { d.write("KOVARUN.DAT", {"'RUN1' 1 1 1 1.5", "'STOP' 0 0 0"}); }, 2,
                  "KOVARUN.DAT, line 1", "cannot read '1.5' as a realization"},
        CheckCase{"no_terminating_record", [](const RunDirectory& d) { d.write("KOVARUN.DAT", {"'RUN1' 1 1 1"}); }, 2,
                  "KOVARUN.DAT, line 2", "ends before a run record with site number 0"},
        CheckCase{"list_name_cut",
                  [](const RunDirectory& d) { replaceLine(d, "KOVAFILE.DAT", 0, "SITELIST  SITES.LST           EXTRA"); },
                  1, "KOVAFILE.DAT, line 1", "columns 31 on are not read: 'EXTRA'"},
        CheckCase{"missing_list",
                  [](const RunDirectory& d) { std::filesystem::remove(d.path() / "WIND.LST"); }, 2, "WIND.LST",
                  "missing (named by KOVAFILE.DAT, line 3)"},
        CheckCase{"wind_without_point",
                  [](const RunDirectory& d) {
                    replaceLine(d, "WIND1.DAT", 2, "   490  4.80  5.10  5.40  5.00  4.50  4.10  4.00  4.30  4.70  5.00  4.90");
                  },
                  1, "WIND1.DAT, line 3, columns 1-6", "read with 2 implied decimals as 4.9"},
        CheckCase{"measured_file_is_an_output",
                  [](const RunDirectory& d) {
                    replaceLine(d, "SITE1.DAT", 3, "   12012   1   1   0   2   0   0");
                    replaceLine(d, "SITE1.DAT", 5, "RUN1.DLY");
                    d.write("RUN1.DLY", {"  2012   1   1  0.00 10.00  2.00  0.00  0.00  3.00  0.00"});
                  },
                  2, "RUN1.DLY", "both the measured input and an output of run RUN1"},
        CheckCase{"measured_radiation_in_column_15",
                  [](const RunDirectory& d) {
                    replaceLine(d, "SITE1.DAT", 3, "   12012   1   1   0   3   0   0");
                    replaceLine(d, "SITE1.DAT", 5, "OBS.DLY");
                    d.write("OBS.DLY", {"  2012   1   1  0.00 10.00  2.00  0.00  0.00  3.00  0.00",
                                        "  2012   1   2350.00 10.00  2.00  0.00  0.00  3.00  0.00"});
                  },
                  1, "OBS.DLY, line 2", "radiation is read from columns 16-20 only; 1 record(s)"}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

TEST(InputCheck, ReportsEveryFieldWithItsColumns) {
  RunDirectory dir("check-report");
  writeStation(dir, {3, 1990, 1, 1});
  dir.write("KOVARUN.DAT", {"'RUN1' 1 1 1", "'RUN2' 1 0 -1", "'STOP' 0 0 0"});
  const InputCheck check = checkInputs(dir.path());
  auto has = [&](const std::string& line) {
    return std::find(check.report.begin(), check.report.end(), line) != check.report.end();
  };
  EXPECT_TRUE(has("  SITE1.DAT, line 4, columns 1-4: years = 3"));
  EXPECT_TRUE(has("  SITE1.DAT, line 5, columns 9-16: longitude = -93"));
  EXPECT_TRUE(has("  STATS1.DAT, line 3, columns 111-120: TMX DEC = -3"));
  EXPECT_TRUE(has("  WIND1.DAT, line 19, columns 67-72: direction 16 DEC = 6.25"));
  EXPECT_TRUE(has("  STATS1.DAT: as above"));  // the second run's nearest statistics are the same file
  EXPECT_EQ(check.exitStatus(), 0) << findingsOf(check);
}

// The program form: a report on standard output, nothing written to the directory.
TEST(InputCheck, TheCommandWritesNothing) {
  RunDirectory dir("check-command");
  writeStation(dir, {1, 2012, 1, 1});
  dir.write("KOVARUN.DAT", {"'RUN1' 1 1 1", "'STOP' 0 0 0"});
  replaceLine(dir, "SITE1.DAT", 4, std::string("      41") + (kCoordinates + 8));
  std::vector<std::string> before;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) before.push_back(e.path().filename());
  const RunDirectory::Result result = dir.runWith({"--check"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_NE(result.standardOutput.find("SITE1.DAT, line 5, columns 1-8: latitude = 0.41"), std::string::npos);
  std::vector<std::string> after;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) after.push_back(e.path().filename());
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(before, after);

  std::filesystem::remove(dir.path() / "STATS1.DAT");
  const RunDirectory::Result missing = dir.runWith({"--check"});
  EXPECT_EQ(missing.exitStatus, 2);
  EXPECT_NE(missing.standardError.find("kova: STATS1.DAT: missing (named by STATS.LST)"), std::string::npos)
      << missing.standardError;
  EXPECT_FALSE(dir.exists("STATS1.DAT"));
}

}  // namespace
}  // namespace kova::testing
