// Networks from observations: the multi-station CSV reader, and the whole
// path on a synthetic network from a known latent field: kova generates the
// "observations", init-network recovers the correlations and kova, on
// another realization, gives them back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "generator/correlation_repair.h"
#include "inputs/network_file.h"
#include "stats/tool_run.h"
#include "support/run_directory.h"
#include "support/station_files.h"
#include "textio/stop.h"
#include "tools/stats/analysis/network_dependence.h"
#include "tools/stats/series/network_series.h"
#include "tools/stats/simulation/network_run.h"

namespace kova::stats {
namespace {

using kova::testing::RunDirectory;

const char* kHeader = "\"STATION\",\"NAME\",\"LATITUDE\",\"LONGITUDE\",\"ELEVATION\",\"DATE\",\"PRCP\",\"TMAX\",\"TMIN\"";

std::string csvOf(const std::vector<std::string>& rows) {
  std::string text = std::string(kHeader) + "\n";
  for (const std::string& row : rows) text += row + "\n";
  return text;
}

// The two stations have rows on different days, A1 on 1 and 3 January, B2 on 2 January. Both must
// come out on one calendar of three days, from the earliest date to the latest, with NaN where a
// station has no value.
TEST(GhcnNetwork, ReadsInterleavedStationsOnOneCalendarWithGaps) {
  const NetworkSeries n = parseGhcnNetwork(
      "obs.csv",
      csvOf({"\"A1\",\"ALPHA\",\"47.5\",\"-122.3\",\"100\",\"2000-01-01\",\"1.5\",\"10.0\",\"2.0\"",
             "\"B2\",\"BETA\",\"47.6\",\"-122.2\",\"50\",\"2000-01-02\",\"0\",\"11\",\"3\"",
             "\"A1\",\"ALPHA\",\"47.5\",\"-122.3\",\"100\",\"2000-01-03\",\"\",\"9\",\"1\""}),
      GhcnUnits::kMetric);
  ASSERT_EQ(n.stations.size(), 2u);
  ASSERT_EQ(n.days(), 3u);
  EXPECT_EQ(n.stations[0].id, "A1");
  EXPECT_EQ(n.stations[1].name, "BETA");
  EXPECT_EQ(n.stations[1].elevation, 50.0);
  EXPECT_EQ(n.stations[0].precipitation[0], 1.5f);
  EXPECT_TRUE(std::isnan(n.stations[0].precipitation[1]));  // no row: a gap
  EXPECT_TRUE(std::isnan(n.stations[0].precipitation[2]));  // an empty value: a gap, not 0
  EXPECT_EQ(n.stations[0].tmax[2], 9.0f);
  EXPECT_TRUE(std::isnan(n.stations[1].tmax[0]));
}

// Integers in tenths: 25 becomes 2.5 mm, and the sign is kept, so -13 becomes -1.3. The row is
// unquoted under a quoted header, so both forms must be read.
TEST(GhcnNetwork, TenthsAreScaled) {
  const NetworkSeries n = parseGhcnNetwork(
      "obs.csv", csvOf({"A,X,1,2,3,2000-01-01,25,-13,-41"}), GhcnUnits::kTenths);
  EXPECT_FLOAT_EQ(n.stations[0].precipitation[0], 2.5f);
  EXPECT_FLOAT_EQ(n.stations[0].tmax[0], -1.3f);
  EXPECT_FLOAT_EQ(n.stations[0].tmin[0], -4.1f);
}

// name becomes the suffix of the test's name, so it may hold only letters, digits and underscores
// and must be unique. message need only occur somewhere in the text of the Stop.
struct BadRow {
  const char* name;
  std::vector<std::string> rows;
  const char* message;
};

class GhcnNetworkStops : public ::testing::TestWithParam<BadRow> {};

TEST_P(GhcnNetworkStops, NamingFileLineAndStation) {
  const BadRow& c = GetParam();
  // The parser reports bad input by throwing Stop. A normal return is the failure here, and
  // without ADD_FAILURE it would pass unnoticed.
  try {
    parseGhcnNetwork("obs.csv", csvOf(c.rows), GhcnUnits::kMetric);
    ADD_FAILURE() << "read without a stop";
  } catch (const Stop& e) {
    EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
  }
}

const BadRow kBadRows[] = {
    {"NotANumber", {"A,X,1,2,3,2000-01-01,1.5mm,1,0"}, "obs.csv, line 2: station A: PRCP \"1.5mm\" is not a number"},
    {"NotADate", {"A,X,1,2,3,2000-02-30,1,1,0"}, "obs.csv, line 2: station A: DATE \"2000-02-30\" is no date"},
    {"Duplicate", {"A,X,1,2,3,2000-01-01,1,1,0", "B,Y,1,2,3,2000-01-01,1,1,0", "A,X,1,2,3,2000-01-01,2,1,0"},
     "obs.csv, line 4: station A: 2000-01-01 is given already, at line 2"},
    {"Unsorted", {"A,X,1,2,3,2000-01-05,1,1,0", "A,X,1,2,3,2000-01-04,1,1,0"},
     "obs.csv, line 3: station A: 2000-01-04 comes after a later date, at line 2"},
    {"Moved", {"A,X,1,2,3,2000-01-01,1,1,0", "A,X,1.1,2,3,2000-01-02,1,1,0"},
     "obs.csv, line 3: station A: its position changes from that of line 2"},
    {"Negative", {"A,X,1,2,3,2000-01-01,-1,1,0"}, "obs.csv, line 2: station A: a negative PRCP"},
    {"BadLatitude", {"A,X,x,2,3,2000-01-01,1,1,0"}, "station A: LATITUDE \"x\" is not a number"},
};

INSTANTIATE_TEST_SUITE_P(Cases, GhcnNetworkStops, ::testing::ValuesIn(kBadRows),
                         [](const ::testing::TestParamInfo<BadRow>& info) { return info.param.name; });

TEST(GhcnNetwork, AMissingColumnIsNamed) {
  try {
    parseGhcnNetwork("obs.csv", "STATION,NAME,LATITUDE,LONGITUDE,ELEVATION,DATE,PRCP,TMAX\n", GhcnUnits::kMetric);
    ADD_FAILURE() << "read without a stop";
  } catch (const Stop& e) {
    EXPECT_NE(std::string(e.what()).find("obs.csv, line 1: no TMIN column"), std::string::npos) << e.what();
  }
}

// Goes forward and back: a latent correlation rho gives a simulated wet/dry correlation phi, and
// inverting phi must return rho within 0.01.
TEST(NetworkDependence, WilksCalibrationInvertsTheSimulatedWetDryCorrelation) {
  StationScores a, b;
  // The two stations differ in their wet-day chains, so their long-run wet fractions differ too:
  // 0.25 / (1 + 0.25 - 0.6) = 0.38 and 0.15 / (1 + 0.15 - 0.5) = 0.23.
  a.pwd.fill(0.25), a.pww.fill(0.6);
  b.pwd.fill(0.15), b.pww.fill(0.5);
  for (double rho : {0.2, 0.6, 0.9}) {
    const double phi = simulatedWetDryCorrelation(a, b, 0, rho, 40000);
    EXPECT_LT(phi, rho);  // thresholding weakens a dependence
    EXPECT_NEAR(latentOccurrenceCorrelation(a, b, 0, phi), rho, 0.01) << rho;
  }
}

// ------------------------------------------------------- the synthetic network

constexpr int kStations = 10;
constexpr int kYears = 30;
// Used twice, for the distances in truth and for the latitudes in observationsOf, so that the
// positions in the CSV fit the correlations.
constexpr double kSpacingKm = 25.0;
// The known latent field: correlations exp(-d / L), d the distance.
double truth(SharedVariable v, int i, int j) {
  // Neighbours at 25 km get 0.85, 0.70 and 0.92, the two ends at 225 km 0.22, 0.09 and 0.47. The
  // amounts carry a factor 0.9 and would give 0.9 for i == j, so truthNetwork writes the 1 on the
  // diagonal itself.
  const double d = kSpacingKm * std::abs(i - j);
  switch (v) {
    case SharedVariable::kOccurrence: return std::exp(-d / 150.0);
    case SharedVariable::kAmount: return 0.9 * std::exp(-d / 100.0);
    case SharedVariable::kResidual: return std::exp(-d / 300.0);
  }
  return 0.0;
}

// k counts from 0 and the names from 1, padded to two digits: 0 gives SYN01, 9 gives SYN10.
std::string runName(int k) {
  const std::string number = std::to_string(k + 1);
  return "SYN" + std::string(number.size() < 2 ? 1 : 0, '0') + number;
}

// Builds the network file: a title line, a STATION line for each run, then for each shared
// variable a heading and the full symmetric matrix, one row to a line. The matrix rows follow the
// order of the STATION lines.
std::vector<std::string> truthNetwork() {
  std::vector<std::string> lines = {"KOVA NETWORK 1"};
  for (int k = 0; k < kStations; ++k) lines.push_back("STATION " + runName(k));
  for (SharedVariable v : {SharedVariable::kOccurrence, SharedVariable::kAmount, SharedVariable::kResidual}) {
    lines.push_back(std::string(sharedVariableName(v)) + " ALL");
    for (int i = 0; i < kStations; ++i) {
      std::string row;
      for (int j = 0; j < kStations; ++j) {
        char value[16];
        std::snprintf(value, sizeof value, "%s%.6f", j ? " " : "", i == j ? 1.0 : truth(v, i, j));
        row += value;
      }
      lines.push_back(row);
    }
  }
  return lines;
}

// The synthetic observations: kova's outputs of the truth network as a
// GHCN-Daily CSV, the stations 25 km apart on a meridian.
std::string observationsOf(const NetworkSeries& generated) {
  std::string text = std::string(kHeader) + "\n";
  char row[200];
  for (size_t k = 0; k < generated.stations.size(); ++k) {
    const NetworkSeries::Station& s = generated.stations[k];
    for (size_t d = 0; d < generated.days(); ++d) {
      // Station k lies k * 25 km north of latitude 45, at 111.195 km to a degree: k = 1 is at
      // 45.224830. The longitude is fixed, so the distance between two stations depends only on
      // their latitudes.
      std::snprintf(row, sizeof row, "\"%s\",\"SYNTHETIC %zu\",\"%.6f\",\"-93.000000\",\"250.0\",\"%s\",\"%.2f\",\"%.2f\",\"%.2f\"\n",
                    s.id.c_str(), k + 1, 45.0 + static_cast<double>(k) * kSpacingKm / 111.195,
                    isoDate(generated.dates[d]).c_str(), static_cast<double>(s.precipitation[d]),
                    static_cast<double>(s.tmax[d]), static_cast<double>(s.tmin[d]));
      text += row;
    }
  }
  return text;
}

double largest(const std::vector<double>& x) { return *std::max_element(x.begin(), x.end()); }
double median(std::vector<double> x) {
  std::sort(x.begin(), x.end());
  return (x[x.size() / 2 - 1] + x[x.size() / 2]) / 2.0;
}

// Works in three stages: kova generates observations from the known network, init-network builds a
// directory from them, and then the recovered matrices and kova's output on the recovered network
// are compared with the truth. Both directories are needed to the end, as compare-network still
// reads the CSV in truthDir.
TEST(SyntheticNetwork, InitNetworkRecoversTheCorrelationsAndKovaGivesThemBack) {
  RunDirectory truthDir("network-truth");
  kova::testing::writeStation(truthDir, {kYears});
  std::vector<std::string> control;
  std::vector<std::string> runs;
  // All ten runs name the same station numbers, 1 1 1, so they share one climate and differ only
  // through the network. The STOP record closes the list.
  for (int k = 0; k < kStations; ++k) {
    runs.push_back(runName(k));
    control.push_back("'" + runName(k) + "' 1 1 1");
  }
  control.push_back("'STOP' 0 0 0");
  truthDir.write("KOVARUN.DAT", control);
  truthDir.write("NETWORK.DAT", truthNetwork());
  runNetworkIn(truthDir.path().string(), "NETWORK.DAT", Realization{});
  // Read into memory now, because a later run in truthDir writes its outputs under the same run
  // names.
  const NetworkSeries observed = readNetworkOutputs(truthDir.path().string(), runs);
  {
    // The block closes the stream, so the CSV is complete on disk before init-network opens it.
    std::ofstream csv(truthDir.path() / "observed.csv", std::ios::binary);
    csv << observationsOf(observed);
  }

  RunDirectory built("network-built");
  // Only the path is kept: init-network makes the directory itself.
  std::filesystem::remove_all(built.path());
  const std::string builtPath = built.path().string();
  ToolRun init = runTool({"init-network", builtPath, "--observed", (truthDir.path() / "observed.csv").string(),
                          "--years", std::to_string(kYears), "--no-calibrate", "--network-years", "60",
                          "--network-iterations", "5"});
  ASSERT_EQ(init.status, 0) << init.err;

  // The latent matrices recovered: the seasons' mean against the truth.
  InputFile file((built.path() / "NETWORK.DAT").string());
  const NetworkDescription recovered = readNetwork(file);
  ASSERT_EQ(recovered.stations.size(), static_cast<size_t>(kStations));
  // About three standard errors of 30 years of one realization.
  const double recoveryTolerance[kSharedVariables] = {0.08, 0.12, 0.05};
  for (int v = 0; v < kSharedVariables; ++v)
    for (int i = 0; i < kStations; ++i)
      for (int j = i + 1; j < kStations; ++j) {
        double mean = 0;
        // One month from each season, each with weight 1/4. The truth is the same all year, so
        // averaging lessens the sampling noise without hiding a seasonal difference.
        for (int month : {1, 4, 7, 10}) mean += recovered.of(static_cast<SharedVariable>(v), month).matrix.at(i, j) / 4;
        EXPECT_NEAR(mean, truth(static_cast<SharedVariable>(v), i, j), recoveryTolerance[v])
            << sharedVariableName(static_cast<SharedVariable>(v)) << " " << i << "," << j;
      }

  // kova on the recovered network, on another realization: against the
  // truth on that realization (the same field numbers, so what differs is
  // the recovered model), with the targets; and against the
  // observations, whose 30 years are one sample (docs/network.md gives the
  // spread of several realizations).
  const Realization other{5, StreamFamily::kMinstd};
  runNetworkIn(builtPath, "NETWORK.DAT", other);
  runNetworkIn(truthDir.path().string(), "NETWORK.DAT", other);
  std::vector<std::string> builtRuns;
  // networkRunName turns a station id into the run name used in the built directory. Following
  // observed.stations keeps index k the same station in each series.
  for (const NetworkSeries::Station& s : observed.stations) builtRuns.push_back(networkRunName(s.id));
  const NetworkSeries generated = readNetworkOutputs(builtPath, builtRuns);
  const NetworkSeries truthThere = readNetworkOutputs(truthDir.path().string(), runs);
  struct Errors {
    std::vector<double> wetDry, amount, tmax;
    ArealStatistics reference, generated;
  };
  // Each series gets scores from its own values, and index k must mean the same station in both,
  // since the pairs below are matched by index alone.
  auto errorsAgainst = [&](const NetworkSeries& reference) {
    std::vector<StationScores> rs, gs;
    for (size_t k = 0; k < static_cast<size_t>(kStations); ++k) {
      rs.push_back(scoresOf(reference, k));
      gs.push_back(scoresOf(generated, k));
    }
    Errors e;
    for (size_t a = 0; a < rs.size(); ++a)
      for (size_t b = a + 1; b < rs.size(); ++b) {
        e.wetDry.push_back(std::fabs(wetDryCorrelation(generated, gs[a], gs[b], -1).value -
                                     wetDryCorrelation(reference, rs[a], rs[b], -1).value));
        e.amount.push_back(std::fabs(amountCorrelation(generated, gs[a], gs[b], -1).value -
                                     amountCorrelation(reference, rs[a], rs[b], -1).value));
        e.tmax.push_back(std::fabs(anomalyCorrelation(generated, gs[a], gs[b], -1, true).value -
                                   anomalyCorrelation(reference, rs[a], rs[b], -1, true).value));
      }
    e.reference = arealStatistics(reference);
    e.generated = arealStatistics(generated);
    // Prints the figures even when the test passes, to show how far they are from the limits. The
    // label is chosen by address, so the argument must be observed itself and not a copy.
    std::printf("against the %s: wet/dry largest %.4f median %.4f; amounts largest %.4f median %.4f; Tmax "
                "anomalies largest %.4f median %.4f; areal SD %.3f / %.3f; mean annual maximum %.2f / %.2f\n",
                &reference == &observed ? "observations" : "truth on the same realization", largest(e.wetDry),
                median(e.wetDry), largest(e.amount), median(e.amount), largest(e.tmax), median(e.tmax),
                e.reference.sd, e.generated.sd, e.reference.meanAnnualMaximum, e.generated.meanAnnualMaximum);
    return e;
  };
  const Errors model = errorsAgainst(truthThere);
  EXPECT_LE(largest(model.wetDry), 0.05);
  EXPECT_LE(median(model.wetDry), 0.02);
  EXPECT_LE(largest(model.amount), 0.10);
  EXPECT_LE(largest(model.tmax), 0.05);
  EXPECT_NEAR(model.generated.sd, model.reference.sd, 0.10 * model.reference.sd);
  EXPECT_NEAR(model.generated.meanAnnualMaximum, model.reference.meanAnnualMaximum,
              0.10 * model.reference.meanAnnualMaximum);
  // Here two separate realizations are compared, so chance adds to the errors: amounts may differ
  // by 0.15 instead of 0.10, the areal standard deviation by 15 percent instead of 10. The mean
  // annual maximum is printed but not checked.
  const Errors sample = errorsAgainst(observed);
  EXPECT_LE(largest(sample.wetDry), 0.05);
  EXPECT_LE(median(sample.wetDry), 0.02);
  EXPECT_LE(largest(sample.amount), 0.15);
  EXPECT_LE(largest(sample.tmax), 0.05);
  EXPECT_NEAR(sample.generated.sd, sample.reference.sd, 0.15 * sample.reference.sd);

  // compare-network reads the same run and says so.
  ToolRun compare = runTool({"compare-network", builtPath, "--observed", (truthDir.path() / "observed.csv").string(),
                             "--figure", (built.path() / "pairs.svg").string()});
  ASSERT_EQ(compare.status, 0) << compare.err;
  EXPECT_NE(compare.out.find("areal-mean daily precipitation"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(built.path() / "pairs.svg"));
}

// A has 800 days from 2000-01-01. Of these 731 fill 2000 and 2001, which leaves 69 in 2002, where
// B begins: the two share exactly 69 days, as the message must say.
TEST(SyntheticNetwork, StationsWithTooFewCommonDaysAreRefusedByName) {
  RunDirectory dir("network-few-days");
  std::string text = std::string(kHeader) + "\n";
  Date d{2000, 1, 1};
  for (int k = 0; k < 800; ++k, d = nextDate(d)) text += "A,X,45,-93,100," + isoDate(d) + ",0.5,10,1\n";
  d = Date{2002, 1, 1};
  for (int k = 0; k < 800; ++k, d = nextDate(d)) text += "B,Y,45.2,-93,100," + isoDate(d) + ",0.5,10,1\n";
  {
    std::ofstream csv(dir.path() / "obs.csv", std::ios::binary);
    csv << text;
  }
  ToolRun init = runTool({"init-network", (dir.path() / "out").string(), "--observed",
                          (dir.path() / "obs.csv").string(), "--years", "5", "--no-calibrate"});
  EXPECT_EQ(init.status, 2);
  EXPECT_NE(init.err.find("too few days with precipitation in common"), std::string::npos) << init.err;
  EXPECT_NE(init.err.find("A (69 days with B); B (69 days with A)"), std::string::npos) << init.err;
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "out"));
}

}  // namespace
}  // namespace kova::stats
