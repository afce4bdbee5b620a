#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inputs/network_file.h"
#include "support/memory_files.h"
#include "support/stop_expectations.h"

namespace kova::testing {
namespace {

// A valid two-station network; cases replace or add lines.
std::vector<std::string> twoStations() {
  return {"KOVA NETWORK 1",
          "# two stations 12 km apart",
          "STATION  NORTH",
          "station  south   # keywords in any case",
          "OCCURRENCE ALL",
          "1 0.8",
          "0.8 1",
          "AMOUNT 4-9",
          "1 0.5",
          "0.5 1",
          "AMOUNT 10-3",
          "1 0.6",
          "0.6001 1",
          "RESIDUAL 12,1,2",
          "1.0 0.9",
          "0.9 1.0",
          "RESIDUAL 3-11",
          "1 0.85",
          "0.85 1"};
}

NetworkDescription read(const std::vector<std::string>& lines) {
  InputFile file = memoryFile("NETWORK.DAT", lines);
  return readNetwork(file);
}

TEST(NetworkFile, ReadsStationsAndEachMonthsMatrices) {
  NetworkDescription network = read(twoStations());
  ASSERT_EQ(network.stations.size(), 2u);
  EXPECT_EQ(network.stations[0].runName, "NORTH");
  EXPECT_EQ(network.stations[1].runName, "south");
  EXPECT_EQ(network.stations[1].line, 4);
  EXPECT_EQ(network.of(SharedVariable::kOccurrence, 7).matrix.at(0, 1), 0.8);
  EXPECT_EQ(network.of(SharedVariable::kAmount, 6).matrix.at(1, 0), 0.5);
  // A range that wraps round the year, and rounding evened out.
  EXPECT_EQ(network.of(SharedVariable::kAmount, 1).line, 11);
  EXPECT_DOUBLE_EQ(network.of(SharedVariable::kAmount, 2).matrix.at(0, 1), 0.60005);
  EXPECT_EQ(network.of(SharedVariable::kAmount, 2).matrix.at(1, 0), network.of(SharedVariable::kAmount, 2).matrix.at(0, 1));
  EXPECT_EQ(network.of(SharedVariable::kResidual, 2).matrix.at(0, 1), 0.9);
  EXPECT_EQ(network.of(SharedVariable::kResidual, 3).matrix.at(0, 1), 0.85);
}

TEST(NetworkFile, ReadsAMatrixThatNeedsRepairAsItIs) {
  std::vector<std::string> lines = {"KOVA NETWORK 1", "STATION A", "STATION B", "STATION C", "OCCURRENCE ALL",
                                    "1 1 0", "1 1 1", "0 1 1"};
  for (const char* v : {"AMOUNT ALL", "RESIDUAL ALL"})
    for (const char* row : {v, "1 0 0", "0 1 0", "0 0 1"}) lines.push_back(row);
  NetworkDescription network = read(lines);
  EXPECT_EQ(network.of(SharedVariable::kOccurrence, 5).matrix.at(0, 1), 1.0);
}

struct BadCase {
  const char* name;
  size_t replaceLine;  // 0-based index into twoStations(); npos: append
  const char* line;
  int reportedLine;
  const char* message;
};

constexpr size_t kAppend = static_cast<size_t>(-1);

class NetworkFileStops : public ::testing::TestWithParam<BadCase> {};

TEST_P(NetworkFileStops, NamingTheLine) {
  const BadCase& c = GetParam();
  std::vector<std::string> lines = twoStations();
  if (c.replaceLine == kAppend)
    lines.push_back(c.line);
  else
    lines[c.replaceLine] = c.line;
  EXPECT_TRUE(stops([&] { read(lines); }, ExitStatus::kBadInput,
                    "^NETWORK\\.DAT, line " + std::to_string(c.reportedLine) + ": .*" + c.message));
}

const BadCase kBadCases[] = {
    {"Header", 0, "KOVA NETWORK 2", 1, "first line is not KOVA NETWORK 1"},
    {"UnknownEntry", 1, "STATIONS X", 2, "is no entry"},
    {"StationTwice", 3, "STATION NORTH", 4, "station already, at line 3"},
    {"StationWithoutName", 3, "STATION", 4, "takes one run name"},
    {"StationAfterMatrix", kAppend, "STATION EAST", 20, "stations come first"},
    {"BadMonths", 4, "OCCURRENCE 0-3", 5, "takes the months"},
    {"MonthTwice", 16, "RESIDUAL 2-11", 17, "month 2 is given already, at line 14"},
    {"ShortRow", 5, "1", 6, "holds 1 values, not one per station"},
    {"NotANumber", 5, "1 0.8x", 6, "\"0.8x\" is not a number"},
    {"NotFinite", 5, "1 nan", 6, "is not a number"},
    {"OutOfRange", 8, "1 1.5", 10, "outside -1..1"},
    {"Diagonal", 9, "0.5 0.99", 10, "diagonal at row 2, column 2"},
    {"Asymmetric", 9, "0.4 1", 10, "not symmetric"},
    {"MonthMissing", 16, "RESIDUAL 3-10", 19, "no RESIDUAL matrix for month 11"},
    {"MatrixCut", 18, "# the last row left out", 19, "ends after 1 of its 2 rows"},
};

INSTANTIATE_TEST_SUITE_P(Cases, NetworkFileStops, ::testing::ValuesIn(kBadCases),
                         [](const ::testing::TestParamInfo<BadCase>& info) { return info.param.name; });

TEST(NetworkFile, StopsWithoutStations) {
  EXPECT_TRUE(stops([] { read({"KOVA NETWORK 1", "# nothing"}); }, ExitStatus::kBadInput,
                    "NETWORK\\.DAT, line 2: no STATION"));
}

}  // namespace
}  // namespace kova::testing
