// kova --network: the runs of the run control file made together as the
// stations of a network file, with the network's dependence and each
// station's own model.

#include <gtest/gtest.h>

#include <array>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/run_directory.h"
#include "support/station_files.h"

namespace kova::testing {
namespace {

// A network file of `runs`, every matrix the same: `r` between every pair.
std::vector<std::string> networkOf(const std::vector<std::string>& runs, double r) {
  std::vector<std::string> lines = {"KOVA NETWORK 1"};
  for (const std::string& run : runs) lines.push_back("STATION " + run);
  for (const char* variable : {"OCCURRENCE", "AMOUNT", "RESIDUAL"}) {
    lines.push_back(std::string(variable) + " ALL");
    for (size_t i = 0; i < runs.size(); ++i) {
      std::string row;
      for (size_t j = 0; j < runs.size(); ++j) {
        char value[16];
        std::snprintf(value, sizeof value, "%s%.4f", j ? " " : "", i == j ? 1.0 : r);
        row += value;
      }
      lines.push_back(row);
    }
  }
  return lines;
}

// A directory of the standard station run as `runs`, `years` long.
void writeNetworkDirectory(const RunDirectory& dir, const std::vector<std::string>& runs, int years, double r) {
  writeStation(dir, {years});
  std::vector<std::string> control;
  for (const std::string& run : runs) control.push_back("'" + run + "' 1 1 1");
  control.push_back("'STOP' 0 0 0");
  dir.write("KOVARUN.DAT", control);
  dir.write("NETWORK.DAT", networkOf(runs, r));
}

struct Day {
  float tmax, precipitation;
};

// The daily records of a daily output file (2X,3I4,6F6.2 and a trailer).
std::vector<Day> daysOf(const RunDirectory& dir, const std::string& run) {
  std::vector<Day> days;
  for (const std::string& line : dir.lines(run + ".DLY")) {
    if (line.size() < 38) continue;
    days.push_back({std::stof(line.substr(20, 6)), std::stof(line.substr(32, 6))});
  }
  return days;
}

double wetDryCorrelation(const std::vector<Day>& a, const std::vector<Day>& b) {
  double sa = 0, sb = 0, sab = 0;
  const double n = static_cast<double>(a.size());
  for (size_t k = 0; k < a.size(); ++k) {
    const double x = a[k].precipitation >= 0.1f, y = b[k].precipitation >= 0.1f;
    sa += x, sb += y, sab += x * y;
  }
  const double pa = sa / n, pb = sb / n;
  return (sab / n - pa * pb) / std::sqrt(pa * (1 - pa) * pb * (1 - pb));
}

TEST(NetworkRuns, EachStationKeepsItsOutputsAndTheNetworksDependence) {
  RunDirectory dir("network-runs");
  writeNetworkDirectory(dir, {"NORTH", "SOUTH", "EAST"}, 20, 0.9);
  RunDirectory::Result result = dir.runWith({"--network", "NETWORK.DAT"});
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(result.standardError, "");
  for (const char* run : {"NORTH", "SOUTH", "EAST"})
    for (const char* suffix : {".OUT", ".DLY", ".ERR"}) EXPECT_TRUE(dir.exists(std::string(run) + suffix)) << run << suffix;
  // Station k of network realization 0 takes realization k.
  EXPECT_NE(dir.read("SOUTH.OUT").find("SEEDS OF REALIZATION       2 (MINSTD)"), std::string::npos);
  const std::vector<Day> north = daysOf(dir, "NORTH"), south = daysOf(dir, "SOUTH");
  ASSERT_EQ(north.size(), south.size());
  ASSERT_GT(north.size(), 7000u);
  // Latent 0.9 makes wet days of the same station model strongly dependent.
  EXPECT_GT(wetDryCorrelation(north, south), 0.6);

  RunDirectory independent("network-independent");
  writeNetworkDirectory(independent, {"NORTH", "SOUTH"}, 20, 0.0);
  ASSERT_EQ(independent.runWith({"--network", "NETWORK.DAT"}).exitStatus, 0);
  EXPECT_LT(std::fabs(wetDryCorrelation(daysOf(independent, "NORTH"), daysOf(independent, "SOUTH"))), 0.05);
}

TEST(NetworkRuns, TheSameNetworkGivesTheSameBytesAndARealizationOthers) {
  RunDirectory dir("network-repeat");
  writeNetworkDirectory(dir, {"A", "B"}, 3, 0.5);
  ASSERT_EQ(dir.runWith({"--network", "NETWORK.DAT"}).exitStatus, 0);
  const std::string first = dir.read("B.DLY");
  ASSERT_EQ(dir.runWith({"--network", "NETWORK.DAT"}).exitStatus, 0);
  EXPECT_EQ(dir.read("B.DLY"), first);
  ASSERT_EQ(dir.runWith({"--network", "NETWORK.DAT", "--realization", "3"}).exitStatus, 0);
  EXPECT_NE(dir.read("B.DLY"), first);
  EXPECT_NE(dir.read("B.OUT").find("SEEDS OF REALIZATION       8 (MINSTD)"), std::string::npos);
}

// The marginal behaviour is each station's own: a strongly dependent
// network and an independent one give the same station climate within the
// sampling noise of 200 years.
TEST(NetworkRuns, AStationsClimateDoesNotDependOnTheNetwork) {
  auto climate = [](double r) {
    RunDirectory dir(r > 0 ? "network-climate-dependent" : "network-climate-independent");
    writeNetworkDirectory(dir, {"A", "B"}, 200, r);
    EXPECT_EQ(dir.runWith({"--network", "NETWORK.DAT"}).exitStatus, 0);
    double wet = 0, total = 0, tmax = 0;
    const std::vector<Day> days = daysOf(dir, "A");
    for (const Day& d : days) {
      wet += d.precipitation >= 0.1f;
      total += static_cast<double>(d.precipitation);
      tmax += static_cast<double>(d.tmax);
    }
    const double n = static_cast<double>(days.size());
    return std::vector<double>{wet / n, total / n, tmax / n};
  };
  const std::vector<double> dependent = climate(0.95), independent = climate(0.0);
  EXPECT_NEAR(dependent[0], independent[0], 0.01);                  // wet-day fraction
  EXPECT_NEAR(dependent[1], independent[1], 0.04 * independent[1]);  // mean daily precipitation
  EXPECT_NEAR(dependent[2], independent[2], 0.15);                  // mean Tmax, C
}

TEST(NetworkRuns, AMatrixThatIsNotPositiveDefiniteIsRepairedAndSaidSo) {
  RunDirectory dir("network-repair");
  writeNetworkDirectory(dir, {"A", "B", "C"}, 1, 0.0);
  std::vector<std::string> lines = networkOf({"A", "B", "C"}, 0.0);
  lines[5] = "1 1 0";
  lines[6] = "1 1 1";
  lines[7] = "0 1 1";
  dir.write("NETWORK.DAT", lines);
  RunDirectory::Result result = dir.runWith({"--network", "NETWORK.DAT"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_NE(result.standardError.find("kova: NETWORK.DAT, line 5: the OCCURRENCE matrix is not positive definite"),
            std::string::npos)
      << result.standardError;
  EXPECT_TRUE(dir.exists("C.DLY"));
}

struct StopCase {
  const char* name;
  std::vector<std::string> runControl;  // empty: A, B and C
  std::vector<std::string> network;     // empty: A, B and C at 0.5
  int secondSiteYears;                  // > 0: B runs site 2 of these years
  int inputVariablesCode;               // of site 1
  std::vector<std::string> arguments;   // after --network NETWORK.DAT
  int status;
  const char* message;
};

class NetworkRunStops : public ::testing::TestWithParam<StopCase> {};

TEST_P(NetworkRunStops, WithOneLine) {
  const StopCase& c = GetParam();
  RunDirectory dir(std::string("network-stop-") + c.name);
  writeStation(dir, {2, 1990, 1, 1, c.inputVariablesCode}, c.inputVariablesCode > 0 ? "SITE1.WTH" : "");
  if (c.inputVariablesCode > 0) dir.write("SITE1.WTH", {"  1990   1   1  10.0  10.0   0.0   0.0   0.5   2.0"});
  std::vector<std::string> control = c.runControl.empty()
                                         ? std::vector<std::string>{"'A' 1 1 1", "'B' 1 1 1", "'C' 1 1 1", "'STOP' 0 0 0"}
                                         : c.runControl;
  if (c.secondSiteYears > 0) {
    std::vector<std::string> site = dir.lines("SITE1.DAT");
    char params[40];
    std::snprintf(params, sizeof params, "%4d%4d%4d%4d%4d%4d%4d%4d", c.secondSiteYears, 1990, 1, 1, 0, 0, 0, 0);
    site[3] = params;
    dir.write("SITE2.DAT", site);
    dir.write("SITES.LST", {"1 SITE1.DAT", "2 SITE2.DAT"});
    control[1] = "'B' 2 1 1";
  }
  dir.write("KOVARUN.DAT", control);
  dir.write("NETWORK.DAT", c.network.empty() ? networkOf({"A", "B", "C"}, 0.5) : c.network);
  std::vector<std::string> arguments = {"--network", "NETWORK.DAT"};
  arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
  RunDirectory::Result result = dir.runWith(arguments);
  EXPECT_EQ(result.exitStatus, c.status) << result.standardError;
  EXPECT_NE(result.standardError.find(c.message), std::string::npos) << result.standardError;
}

const StopCase kStopCases[] = {
    {"RunNotInNetwork", {"'A' 1 1 1", "'B' 1 1 1", "'C' 1 1 1", "'D' 1 1 1", "'STOP' 0 0 0"}, {}, 0, 0, {}, 2,
     "kova: KOVARUN.DAT, line 4: run D is not a station of the network NETWORK.DAT"},
    {"StationNotARun", {"'A' 1 1 1", "'C' 1 1 1", "'STOP' 0 0 0"}, {}, 0, 0, {}, 2,
     "kova: NETWORK.DAT, line 3: station B is no run of KOVARUN.DAT"},
    {"RunTwice", {"'A' 1 1 1", "'B' 1 1 1", "'C' 1 1 1", "'A' 1 1 1", "'STOP' 0 0 0"}, {}, 0, 0, {}, 2,
     "kova: KOVARUN.DAT, line 4: run A is made already, by the record of line 1"},
    {"BadNetworkLine", {}, {"KOVA NETWORK 1", "STATION A", "STATION B", "STATION C", "OCCURRENCE ALL", "1 2 0"}, 0, 0,
     {}, 2, "kova: NETWORK.DAT, line 6: the OCCURRENCE matrix"},
    {"OtherYears", {}, {}, 5, 0, {}, 2,
     "kova: NETWORK.DAT: station 2 runs 5 years, station 1 2: the stations of a network simulate the same days"},
    {"MeasuredWeather", {}, {}, 0, 1, {}, 2, "a network's stations generate every day"},
    {"TwoRealizations", {"'A' 1 1 1 3", "'B' 1 1 1 4", "'C' 1 1 1", "'STOP' 0 0 0"}, {}, 0, 0, {}, 2,
     "kova: KOVARUN.DAT, line 2: run B names another realization than the runs before it"},
    {"WithShard", {}, {}, 0, 0, {"--shard", "1/2"}, 2, "--network makes every run together"},
    {"BeyondTheRealizations", {}, {}, 0, 0, {"--realization", "400"}, 2, "realization 1201"},
};

INSTANTIATE_TEST_SUITE_P(Cases, NetworkRunStops, ::testing::ValuesIn(kStopCases),
                         [](const ::testing::TestParamInfo<StopCase>& info) { return info.param.name; });

TEST(NetworkRuns, TheWorkedExampleRuns) {
  RunDirectory dir("network-example");
  dir.copyFrom(std::filesystem::path(KOVA_EXAMPLES_DIR) / "network" / "built");
  RunDirectory::Result result = dir.runWith({"--network", "NETWORK.DAT", "--realization", "1"});
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;
  for (const char* run : {"EXNORTH", "EXRIVER", "EXVALLEY", "EXSOUTH"})
    EXPECT_EQ(daysOf(dir, run).size(), 7305u) << run;
}

// Each station still meets its own calibration inside a network: the
// example's calibrated stations, run alone and as the network, give the
// same monthly wet days and precipitation within the sampling error of
// 1000 years (each month's difference within 4 of its standard errors,
// from the years' own spread). Alone and in the network the stations draw
// different numbers, so the two samples are independent.
TEST(NetworkRuns, EachStationKeepsItsMonthlyWetDaysAndPrecipitation) {
  constexpr int kYears = 1000;
  const char* const stations[] = {"EXNORTH", "EXRIVER", "EXVALLEY", "EXSOUTH"};
  auto prepare = [&](const RunDirectory& dir) {
    dir.copyFrom(std::filesystem::path(KOVA_EXAMPLES_DIR) / "network" / "built");
    for (const char* station : stations) {
      std::vector<std::string> site = dir.lines(std::string(station) + ".SIT");
      ASSERT_EQ(site[3].substr(0, 8), "  201990");
      site[3].replace(0, 8, "10001990");
      dir.write(std::string(station) + ".SIT", site);
    }
  };
  RunDirectory alone("network-calibration-alone"), together("network-calibration-together");
  prepare(alone);
  prepare(together);
  ASSERT_EQ(alone.run().exitStatus, 0);
  RunDirectory::Result result = together.runWith({"--network", "NETWORK.DAT", "--realization", "1", "--streams", "PCG32"});
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;

  // Per year and calendar month: the wet days and the precipitation.
  struct Months {
    std::vector<double> wet, precipitation;  // [year * 12 + month - 1]
  };
  auto monthsOf = [&](const RunDirectory& dir, const std::string& station) {
    Months m{std::vector<double>(kYears * 12, 0.0), std::vector<double>(kYears * 12, 0.0)};
    for (const std::string& line : dir.lines(station + ".DLY")) {
      if (line.size() < 38) continue;
      const size_t k = static_cast<size_t>((std::stoi(line.substr(2, 4)) - 1990) * 12 + std::stoi(line.substr(6, 4)) - 1);
      const float p = std::stof(line.substr(32, 6));
      m.wet[k] += p >= 0.1f;
      m.precipitation[k] += static_cast<double>(p);
    }
    return m;
  };
  // The difference of the two samples' means over the years, in standard
  // errors of the difference.
  auto standardErrors = [&](const std::vector<double>& a, const std::vector<double>& b, int month, double* difference) {
    double sa = 0, sb = 0, qa = 0, qb = 0;
    for (int y = 0; y < kYears; ++y) {
      const double x = a[static_cast<size_t>(y * 12 + month)], z = b[static_cast<size_t>(y * 12 + month)];
      sa += x, sb += z, qa += x * x, qb += z * z;
    }
    const double n = kYears, ma = sa / n, mb = sb / n;
    const double va = (qa - n * ma * ma) / (n - 1), vb = (qb - n * mb * mb) / (n - 1);
    *difference = (mb - ma) / ma;
    return std::fabs(mb - ma) / std::sqrt(va / n + vb / n);
  };
  double largestWet = 0, largestPrecipitation = 0;
  for (const char* station : stations) {
    const Months a = monthsOf(alone, station), b = monthsOf(together, station);
    for (int month = 0; month < 12; ++month) {
      double wetDifference = 0, precipitationDifference = 0;
      const double wet = standardErrors(a.wet, b.wet, month, &wetDifference);
      const double precipitation = standardErrors(a.precipitation, b.precipitation, month, &precipitationDifference);
      EXPECT_LT(wet, 4.0) << station << " month " << month + 1 << ": wet days " << 100 * wetDifference << " %";
      EXPECT_LT(precipitation, 4.0) << station << " month " << month + 1 << ": precipitation "
                                    << 100 * precipitationDifference << " %";
      largestWet = std::max(largestWet, std::fabs(wetDifference));
      largestPrecipitation = std::max(largestPrecipitation, std::fabs(precipitationDifference));
    }
  }
  std::printf("largest monthly difference, network against alone: wet days %.1f %%, precipitation %.1f %%\n",
              100 * largestWet, 100 * largestPrecipitation);
}

// A station with fitted wet-day amounts keeps them inside a network: its
// amounts, drawn there from the field by inversion of the fitted
// distribution, have the mean and spread they have when it runs alone (each
// season's within 4 standard errors), and a spread the statistics file's
// own distribution does not give.
TEST(NetworkRuns, AStationKeepsItsFittedAmounts) {
  const std::vector<std::string> fit = {"KOVA STATION MODEL 1", "AMOUNTS DJF MIXED-EXP 0.7 0.2 2.5",
                                        "AMOUNTS MAM MIXED-EXP 0.7 0.2 2.5",
                                        "AMOUNTS JJA GAMMA-GPD 0.6 1.0 2.5 0.1 1.2 0.2",
                                        "AMOUNTS SON MIXED-EXP 0.7 0.2 2.5"};
  auto prepare = [&](const RunDirectory& dir, bool withFit) {
    dir.copyFrom(std::filesystem::path(KOVA_EXAMPLES_DIR) / "network" / "built");
    for (const char* station : {"EXNORTH", "EXRIVER", "EXVALLEY", "EXSOUTH"}) {
      std::vector<std::string> site = dir.lines(std::string(station) + ".SIT");
      site[3].replace(0, 8, " 3001990");
      dir.write(std::string(station) + ".SIT", site);
    }
    if (withFit) dir.write("EXNORTH.STA.FIT", fit);
  };
  RunDirectory alone("network-fitted-alone"), together("network-fitted-together"), generic("network-generic");
  prepare(alone, true);
  prepare(together, true);
  prepare(generic, false);
  const RunDirectory::Result made = alone.run();
  ASSERT_EQ(made.exitStatus, 0) << made.standardError;
  for (const RunDirectory* dir : {&together, &generic}) {
    RunDirectory::Result result = dir->runWith({"--network", "NETWORK.DAT", "--realization", "1", "--streams", "PCG32"});
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
  }
  // Wet-day amounts of EXNORTH by season (DJF, MAM, JJA, SON).
  auto amounts = [&](const RunDirectory& dir) {
    std::array<std::vector<double>, 4> seasons;
    for (const std::string& line : dir.lines("EXNORTH.DLY")) {
      if (line.size() < 38) continue;
      const int month = std::stoi(line.substr(6, 4));
      const double p = std::stod(line.substr(32, 6));
      if (p > 0.0) seasons[static_cast<size_t>((month % 12) / 3)].push_back(p);
    }
    return seasons;
  };
  struct Moments {
    double mean, sd, n;
  };
  auto moments = [](const std::vector<double>& x) {
    double s = 0, q = 0;
    for (double v : x) s += v, q += v * v;
    const double n = static_cast<double>(x.size()), m = s / n;
    return Moments{m, std::sqrt((q - n * m * m) / (n - 1)), n};
  };
  const auto a = amounts(alone), b = amounts(together), g = amounts(generic);
  for (size_t k = 0; k < 4; ++k) {
    const Moments ma = moments(a[k]), mb = moments(b[k]), mg = moments(g[k]);
    // Standard errors of a mean and (roughly, for skewed amounts) of an SD.
    const double seMean = std::sqrt(ma.sd * ma.sd / ma.n + mb.sd * mb.sd / mb.n);
    const double seSd = std::sqrt(ma.sd * ma.sd / ma.n + mb.sd * mb.sd / mb.n) * 2.0;
    EXPECT_LT(std::fabs(ma.mean - mb.mean), 4.0 * seMean) << "season " << k;
    EXPECT_LT(std::fabs(ma.sd - mb.sd), 4.0 * seSd) << "season " << k;
    EXPECT_GT(std::fabs(mg.sd - mb.sd), 4.0 * seSd) << "season " << k << ": the fitted amounts are not used";
  }
}

TEST(NetworkRuns, AMissingNetworkFileStops) {
  RunDirectory dir("network-missing");
  writeNetworkDirectory(dir, {"A"}, 1, 0.0);
  RunDirectory::Result result = dir.runWith({"--network", "NOSUCH.DAT"});
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_NE(result.standardError.find("kova: NOSUCH.DAT"), std::string::npos) << result.standardError;
  EXPECT_FALSE(dir.exists("A.OUT"));
}

}  // namespace
}  // namespace kova::testing
