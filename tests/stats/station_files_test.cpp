#include "tools/stats/simulation/station_files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "formats/wind_file.h"
#include "inputs/monthly_statistics.h"
#include "support/run_directory.h"
#include "support/station_files.h"
#include "textio/layout.h"
#include "textio/stop.h"
#include "textio/text_file.h"
#include "tools/stats/commands/command_line.h"

namespace kova::stats {
namespace {

using kova::testing::RunDirectory;

MonthlySummary handSummary() {
  MonthlySummary s;
  s.first = {2001, 1, 1};
  s.last = {2002, 12, 31};
  s.daysUsed = 730;
  for (int m = 1; m <= 12; ++m) {
    const float k = static_cast<float>(m);
    s.TMX[m] = -12.3456f + k;
    s.TMN[m] = -20.0f + k;
    s.SDMX[m] = 3.0f + 0.1f * k;
    s.SDMN[m] = 2.5f;
    s.PRCP[m] = 1234.5678f / k;
    s.SDRF[m] = 7.25f;
    s.SKRF[m] = 1.875f;
    s.PWD[m] = 0.25f;
    s.PWW[m] = 0.625f;
    s.DAYP[m] = 11.5f;
    s.WSPD[m] = 3.0f + 0.1f * k;
  }
  s.TMX[7].reset();  // a month without a value
  return s;
}

TEST(StatsStatisticsFile, KovaReadsBackEveryValueInTheWideLayout) {
  RunDirectory dir("stats-roundtrip");
  const std::string path = (dir.path() / "STATS.DAT").string();
  writeFileAtomically(path, formatStatisticsFile(handSummary(), "TEST STATION"));
  std::vector<std::string> lines = dir.lines("STATS.DAT");
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_EQ(lines[0], "TEST STATION");
  EXPECT_NE(lines[1].find("2001-01-01 TO 2002-12-31, 730 DAYS USED"), std::string::npos) << lines[1];
  // January TMX is negative and still passes the wide-layout probe.
  EXPECT_EQ(statistics_file::probe(lines[2]), StatisticsLayout::kWide);

  InputFile file(path);
  StationParameters station;
  readMonthlyStatistics(file, station);
  const MonthlySummary s = handSummary();
  for (int m = 1; m <= 12; ++m) {
    SCOPED_TRACE(m);
    EXPECT_NEAR(station.TMX[m], s.TMX[m].value_or(0.0f), 5e-4f);
    EXPECT_NEAR(station.TMN[m], *s.TMN[m], 5e-4f);
    EXPECT_NEAR(station.SDMX[m], *s.SDMX[m], 5e-4f);
    EXPECT_NEAR(station.PRCP[m], *s.PRCP[m], 5e-4f);
    EXPECT_FLOAT_EQ(station.SDRF()[m], 7.25f);
    EXPECT_FLOAT_EQ(station.SKRF()[m], 1.875f);
    EXPECT_FLOAT_EQ(station.PWD()[m], 0.25f);
    EXPECT_FLOAT_EQ(station.PWW()[m], 0.625f);
    EXPECT_FLOAT_EQ(station.DAYP[m], 11.5f);
    // Lines 13 to 15 are blank: the generator estimates them.
    EXPECT_EQ(station.ALPH[m], 0.0f);
    EXPECT_EQ(station.RAD[m], 0.0f);
    EXPECT_EQ(station.TDP[m], 0.0f);
    EXPECT_NEAR(station.statisticsWindSpeed[m], *s.WSPD[m], 5e-4f);
  }
  EXPECT_EQ(station.TMX[7], 0.0f);  // the blank field
}

TEST(StatsStatisticsFile, DewPointsTakeLineFifteenBeforeHumidity) {
  MonthlySummary s = handSummary();
  for (int m = 1; m <= 12; ++m) {
    s.humidity[m] = 0.7f;
    s.dewPoint[m] = 5.0f;
    s.RAD[m] = 12.5f;
  }
  std::string text = formatStatisticsFile(s, "X");
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find("\r\n", at);
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_EQ(lines[13].substr(0, 10), "    12.500");
  EXPECT_EQ(lines[14].substr(0, 10), "     5.000");
}

TEST(StatsWindFile, EqualDirectionsWithoutDirectionData) {
  RunDirectory dir("wind-file");
  writeFileAtomically((dir.path() / "WIND.DAT").string(), formatWindFile(handSummary(), "TEST STATION"));
  std::vector<std::string> lines = dir.lines("WIND.DAT");
  ASSERT_EQ(lines.size(), 19u);
  EXPECT_NE(lines[1].find("NO DIRECTION DATA"), std::string::npos) << lines[1];
  const Layout& kWindLine = wind_file::lineLayout();
  float january = 0.0f, december = 0.0f, rest[10];
  ASSERT_TRUE(kWindLine
                  .readRecord(lines[2], std::vector<FieldTarget>{january, rest[0], rest[1], rest[2], rest[3], rest[4],
                                                                 rest[5], rest[6], rest[7], rest[8], rest[9], december})
                  .ok());
  EXPECT_FLOAT_EQ(january, 3.1f);
  EXPECT_FLOAT_EQ(december, 4.2f);
  std::string equal;
  for (int m = 1; m <= 12; ++m) equal += "  6.25";  // 16 classes of 100 / 16 percent
  for (size_t i = 3; i < 19; ++i) EXPECT_EQ(lines[i], equal) << "line " << i + 1;
}

TEST(StatsWindFile, DirectionFrequenciesWhenObserved) {
  MonthlySummary s = handSummary();
  for (int m = 1; m <= 12; ++m) {
    for (auto& f : s.direction) f[m] = 0.0f;
    s.direction[8][m] = 100.0f;  // all from the south
  }
  std::string text = formatWindFile(s, "X");
  EXPECT_NE(text.find("16 DIRECTIONS IN PERCENT"), std::string::npos);
  EXPECT_NE(text.find("100.00100.00"), std::string::npos);
  EXPECT_EQ(text.find("6.25"), std::string::npos);
}

// The whole road: kova-stats on the Seattle observations, then kova on its
// files. The error report may hold only its header, the monthly humidity
// lines (no humidity in the series) and the missing-days line.
TEST(StatsStationFromObservations, KovaRunsWithoutCorrections) {
  RunDirectory dir("stats-kova-run");
  kova::testing::writeStation(dir, {});
  dir.write("KOVARUN.DAT", {"'SEA' 1 1 1", "'STOP' 0 0 0"});
  std::ostringstream out, err;
  int status = runStatsTool({"--stats", (dir.path() / "STATS1.DAT").string(), "--wind",
                             (dir.path() / "WIND1.DAT").string(), KOVA_EXAMPLES_DIR "/seattle/observed/seattle-weather.csv"},
                            out, err);
  ASSERT_EQ(status, 0) << err.str();
  EXPECT_EQ(err.str(), "");  // every month has enough values
  RunDirectory::Result result = dir.run();
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;
  std::vector<std::string> report = dir.lines("SEA.ERR");
  ASSERT_FALSE(report.empty());
  int humidityLines = 0;
  for (size_t i = 1; i < report.size(); ++i) {
    if (report[i].find("RELATIVE HUMIDITY CORRECTED") != std::string::npos) {
      ++humidityLines;
      continue;
    }
    EXPECT_TRUE(report[i].empty() || report[i].find("# MISSING DAYS") != std::string::npos) << report[i];
  }
  EXPECT_EQ(humidityLines, 12);
}

}  // namespace
}  // namespace kova::stats

namespace kova::stats {
namespace {

// A pipe or a device (such as /dev/null) is written into, not replaced by a
// renamed file.
TEST(StatsWriteFile, WritesIntoAPipeInsteadOfReplacingIt) {
  kova::testing::RunDirectory dir("stats-write-pipe");
  const std::string pipe = (dir.path() / "pipe").string();
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  writeFileAtomically(pipe, "STATS\r\n");
  char buffer[32] = {};
  const ssize_t n = ::read(reader, buffer, sizeof buffer);
  ::close(reader);
  EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0u), "STATS\r\n");
  EXPECT_TRUE(std::filesystem::is_fifo(pipe));
  EXPECT_FALSE(std::filesystem::exists(pipe + ".tmp"));
}

TEST(StatsWriteFile, RefusesADirectory) {
  kova::testing::RunDirectory dir("stats-write-directory");
  EXPECT_THROW(writeFileAtomically(dir.path().string(), "x"), Stop);
  EXPECT_TRUE(std::filesystem::is_directory(dir.path()));
}

// A symbolic link planted where the temporary might go leads nowhere: the
// temporary has a name of its own, created exclusively, and the file it
// links to is untouched. Before, `OUT.tmp` was opened through the link.
TEST(StatsWriteFile, APlantedSymbolicLinkIsNeverFollowed) {
  kova::testing::RunDirectory dir("stats-write-symlink");
  dir.write("victim.txt", {"keep me"});
  std::filesystem::create_directory(dir.path() / "out");
  std::filesystem::create_symlink("../victim.txt", dir.path() / "out" / "out.csv.tmp");
  writeFileAtomically((dir.path() / "out" / "out.csv").string(), "date\n");
  EXPECT_EQ(dir.read("victim.txt"), "keep me\r\n");
  EXPECT_EQ(dir.read("out/out.csv"), "date\n");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "out" / "out.csv.tmp"));
}

// Two writers of one name each fill a temporary of their own; each rename
// puts a whole file in place, the later one last. Before, both wrote the one
// `NAME.tmp`, and the first rename could publish the other's bytes.
TEST(StatsWriteFile, TwoWritersOfOneNameNeverMix) {
  kova::testing::RunDirectory dir("stats-write-two");
  const std::string path = (dir.path() / "S.DAT").string();
  const std::string first(100000, 'a'), second(70000, 'b');
  StagedOutput a(path), b(path);
  a.write(first.substr(0, 50000));
  b.write(second);
  a.write(first.substr(50000));
  a.commit();
  EXPECT_EQ(dir.read("S.DAT"), first);
  b.commit();
  EXPECT_EQ(dir.read("S.DAT"), second);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}

// An output abandoned on the way (an error before commit) leaves the earlier
// file and no temporary.
TEST(StatsWriteFile, AnAbandonedOutputLeavesTheEarlierFile) {
  kova::testing::RunDirectory dir("stats-write-abandon");
  dir.write("S.DAT", {"earlier"});
  {
    StagedOutput out((dir.path() / "S.DAT").string());
    out.write(std::string(200000, 'x'));
  }
  EXPECT_EQ(dir.read("S.DAT"), "earlier\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}

}  // namespace
}  // namespace kova::stats
