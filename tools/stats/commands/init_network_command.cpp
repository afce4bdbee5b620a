// kova-stats init-network: a working directory for `kova --network` from a
// multi-station daily CSV: every station built as `init` builds one, and
// the network file with the latent correlations estimated from the days
// the stations have in common.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <system_error>

#include "formats/list_files.h"
#include "formats/site_file.h"
#include "generator/correlation_repair.h"
#include "inputs/network_file.h"
#include "inputs/station_model_file.h"
#include "textio/layout.h"
#include "tools/stats/analysis/network_dependence.h"
#include "tools/stats/base/staged_output.h"
#include "tools/stats/commands/option_table.h"
#include "tools/stats/commands/subcommand.h"
#include "tools/stats/series/network_series.h"
#include "tools/stats/simulation/network_run.h"
#include "tools/stats/simulation/station_directory.h"

namespace kova::stats {

namespace {

namespace fs = std::filesystem;

// The defaults quoted in this text (730 common days, 100 years per calibration run, 8 corrections,
// metric units) are not taken from the code: they repeat the initial values in InitNetworkOptions,
// so a change in one place needs the same change in the other. The limit of 9999 years repeats the
// check in parseInitNetwork.
constexpr const char* kInitNetworkUsage = R"(usage: kova-stats init-network DIR --observed FILE.csv --years N
                                [--units metric|tenths] [--begin-year YYYY]
                                [--min-common-days N] [--no-calibrate]
                                [--calibration-years N] [--model generic|fitted]
                                [--force]

Writes a working directory for `kova --network NETWORK.DAT` from a
multi-station daily CSV in the GHCN-Daily layout (columns STATION, NAME,
LATITUDE, LONGITUDE, ELEVATION, DATE, PRCP, TMAX, TMIN; others are
ignored). Every station is built as `kova-stats init` builds one, from its
own rows: its site, statistics and wind files ID.SIT, ID.STA and ID.WND (ID
the STATION value), calibrated unless --no-calibrate; KOVARUN.DAT holds one
run per station, named ID. The position is the station's columns.

NETWORK.DAT gets, by season (DJF, MAM, JJA, SON), the latent correlations
of the stations' daily deviates. They are estimated on the days each pair
has in common: the wet/dry correlation, the correlation of the normal
scores of the amounts on days wet at both, and the mean of the Tmax and
Tmin anomaly correlations. The occurrence matrix starts from the latent
correlation that gives the wet/dry correlation back in a simulation of the
two stations' Markov chains (Wilks 1998); then kova simulates the whole
network on the built stations, and every latent correlation is corrected
until the simulated correlations match the observed ones. PAIRS.CSV lists
every pair's estimates and latent values with its sample size.

Options:
  --observed FILE    the multi-station CSV (required)
  --years N          years kova simulates, 1 to 9999 (required)
  --units U          metric (default): PRCP in mm, TMAX and TMIN in C, as
                     NOAA's Climate Data Online CSV gives them with metric
                     units; tenths: tenths of mm and of C, the raw values of
                     the GHCN-Daily access CSVs
  --begin-year YYYY  first simulated year (default: the first observed year
                     of any station; every station starts on it)
  --min-common-days N
                     the fewest days with precipitation at both stations a
                     pair needs (default 730); a station short of it with
                     any other is refused, named
  --no-calibrate, --calibration-years N, --model generic|fitted
                     as for init, for every station
  --network-years N  years of each network calibration run (default 100)
  --network-iterations N
                     at most N corrections of the latent matrices after the
                     first simulation (default 8)
  --no-network-calibration
                     write the first estimates: the occurrence matrix from
                     the two-station simulation alone, the others as
                     observed
  --force            write into DIR although it holds files
)";

// The optional fields keep "not given" apart from a value. A missing years is refused after
// parsing, a missing beginYear falls back to the year of the network's first date, and a missing
// calibrationYears means that no --calibration-years is handed to init, which then applies its own
// rule.
struct InitNetworkOptions {
  std::string directory;
  std::string observed;
  std::optional<int> years, beginYear;
  GhcnUnits units = GhcnUnits::kMetric;
  int minCommonDays = 730;
  bool calibrate = true;
  std::optional<int> calibrationYears;
  std::string model = "generic";
  bool force = false;
  bool networkCalibration = true;
  int networkCalibrationYears = 100;
  // Counts corrections, not simulations: 8 allows nine simulations, numbered 0 to 8, and 0
  // simulates once and corrects nothing.
  int networkIterations = 8;
};

// The option table holds references to the fields of o, so parsing fills the struct directly.
// Whatever depends on the whole command line, such as a required option that never came, can be
// checked only after parseOptions has returned.
InitNetworkOptions parseInitNetwork(const std::vector<std::string>& arguments) {
  InitNetworkOptions o;
  const std::vector<std::string> positional = parseOptions(
      arguments,
      {textOption("--observed", o.observed), wholeOption("--years", o.years, 1),
       wholeOption("--begin-year", o.beginYear, 1), wholeOption("--min-common-days", o.minCommonDays, 3),
       setOption("--no-calibrate", o.calibrate, false), wholeOption("--calibration-years", o.calibrationYears, 1),
       setOption("--force", o.force, true), setOption("--no-network-calibration", o.networkCalibration, false),
       wholeOption("--network-years", o.networkCalibrationYears, 1),
       wholeOption("--network-iterations", o.networkIterations, 0),
       valueOption("--model",
                   [&o](const std::string& model) {
                     // Checked while parsing, so that a wrong model name is refused before the CSV
                     // is read, not when the first station is built.
                     o.model = model;
                     if (o.model != "generic" && o.model != "fitted")
                       throw UsageError("--model is generic or fitted, not '" + o.model + "'");
                   }),
       valueOption("--units", [&o](const std::string& value) { o.units = parseGhcnUnits(value); })});
  if (positional.size() != 1) throw UsageError("init-network needs one directory, DIR");
  o.directory = positional[0];
  if (o.observed.empty()) throw UsageError("init-network needs --observed FILE.csv");
  if (!o.years) throw UsageError("init-network needs --years N");
  // Runs after the test for a missing value, which makes the dereference valid here.
  // runInitNetwork relies on the same test and dereferences years without looking again.
  if (*o.years > 9999) throw UsageError("--years must be at most 9999");
  return o;
}

// Takes a format with exactly one double conversion: 0.5 gives "0.5000" by default. The result is
// cut at 39 characters. A NaN comes out as text, so a caller that wants an empty field has to test
// for it first, as stationCsv does.
std::string shown(double v, const char* format = "%.4f") {
  char text[40];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

// The same number must stand for a station in all three lists, because the run record refers to
// its site, statistics and wind entries by that one number.
std::string listLine(size_t number, const std::string& file, const NetworkSeries::Station& s) {
  return list_files::stationListEntry(static_cast<int>(number), file, s.latitude, s.longitude) + "\r\n";
}

// The station's days as a CSV init reads: date, prcp, tmax, tmin.
std::string stationCsv(const NetworkSeries& n, const NetworkSeries::Station& s) {
  std::string text = "date,prcp,tmax,tmin\n";
  // A missing value becomes an empty field, not a zero, which would read as a dry day or as a
  // temperature of 0.
  auto value = [](float v) { return std::isnan(v) ? std::string() : shown(static_cast<double>(v), "%.2f"); };
  for (size_t k = 0; k < n.days(); ++k) {
    // The dates are shared by the whole network, so a station with a shorter record has NaN on the
    // days outside it; days without any value get no row. A day with only a Tmax of 21.5 keeps its
    // row, as the date followed by ",,21.50,".
    if (std::isnan(s.precipitation[k]) && std::isnan(s.tmax[k]) && std::isnan(s.tmin[k])) continue;
    text += isoDate(n.dates[k]) + "," + value(s.precipitation[k]) + "," + value(s.tmax[k]) + "," + value(s.tmin[k]) + "\n";
  }
  return text;
}

// Returns the bytes unchanged, line ends included. A file that cannot be opened gives an empty
// string and no error, which is why the optional model file is tested for existence before it is
// read.
std::string fileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

using Matrices = std::array<std::array<CorrelationMatrix, kSharedVariables>, kNetworkSeasons>;
// Keeps a latent correlation short of 1 in size, where a matrix becomes singular: for two stations
// at 0.999 the smallest eigenvalue is still 0.001, at 1 it would be 0.
constexpr double kLargestLatent = 0.999;
constexpr double kStepShare = 0.7;    // of each calibration step taken
constexpr double kLargestStep = 0.1;  // of a latent correlation in one iteration

void repairAll(Matrices& matrices, std::ostream& out) {
  for (int season = 0; season < kNetworkSeasons; ++season)
    for (size_t v = 0; v < kSharedVariables; ++v) {
      const CorrelationRepair repair = repairCorrelation(matrices[static_cast<size_t>(season)][v]);
      if (repair.repaired)
        out << periodName(season) << " " << sharedVariableName(static_cast<SharedVariable>(v))
            << " matrix not positive definite (smallest eigenvalue " << shown(repair.smallestEigenvalue)
            << "): replaced by the nearest correlation matrix, largest change " << shown(repair.largestChange) << "\n";
    }
}

// An empty list gives 0, so a variable without a single usable pair counts as matched and cannot
// keep the calibration running.
double largest(const std::vector<double>& x) { return x.empty() ? 0.0 : *std::max_element(x.begin(), x.end()); }
// Takes a copy because it sorts; the caller's errors keep their order. With an even count the two
// middle values are averaged: 0.01, 0.02, 0.04, 0.08 give 0.03.
double median(std::vector<double> x) {
  if (x.empty()) return 0.0;
  std::sort(x.begin(), x.end());
  const size_t h = x.size() / 2;
  return x.size() % 2 ? x[h] : (x[h - 1] + x[h]) / 2.0;
}

// A site file whose run simulates `years` years, written in the years'
// field of its run parameters line.
std::string withYears(const std::string& site, int years) {
  constexpr FieldColumns kYears = site_file::columnsOf(site_file::RunField::kYears);
  size_t at = 0;
  // Steps over one newline for each line before the run parameters line, leaving the offset at
  // that line's first character. If the text ends too soon, the offset becomes npos and stays so
  // until the check below.
  for (int line = 1; line < site_file::kRunParametersLine && at != std::string::npos; ++line) {
    at = site.find('\n', at);
    if (at != std::string::npos) ++at;
  }
  const auto width = static_cast<size_t>(kYears.width);
  // Field columns count from 1 and string offsets from 0, hence the subtraction.
  if (at != std::string::npos) at += static_cast<size_t>(kYears.first - 1);
  // npos is tested first: adding the width to it would wrap round to a small number and pass the
  // size test.
  if (at == std::string::npos || at + width > site.size())
    throw Stop(ExitStatus::kBadInput, "a site file without its run parameters line");
  std::string field;
  appendInteger(field, years, kYears.width);
  std::string changed = site;
  // The number is written at the full width of the field and replaces just that many characters,
  // so the columns after it stay where a fixed-column reader looks for them.
  changed.replace(at, width, field);
  return changed;
}

// Used for each calibration simulation and for the final file alike, so kova reads the same layout
// and the same rounding to six decimals in both.
std::string networkFileText(const InitNetworkOptions& o, const NetworkSeries& network,
                            const std::vector<std::string>& runNames, const Matrices& matrices) {
  std::string text = std::string(kNetworkHeader) + "\n# made by kova-stats init-network from " +
                     fs::path(o.observed).filename().string() + "\n";
  // The order of the STATION lines is the order of the matrix rows and columns below, so runNames,
  // network.stations and the matrices must share one index.
  for (size_t k = 0; k < runNames.size(); ++k)
    text += "STATION " + runNames[k] + "   # " + network.stations[k].id + " " + network.stations[k].name + ", " +
            shown(network.stations[k].latitude, "%.4f") + " " + shown(network.stations[k].longitude, "%.4f") + "\n";
  for (size_t v = 0; v < kSharedVariables; ++v)
    for (int season = 0; season < kNetworkSeasons; ++season) {
      text += std::string(sharedVariableName(static_cast<SharedVariable>(v))) + " " + seasonMonths(season) + "   # " +
              periodName(season) + "\n";
      const CorrelationMatrix& m = matrices[static_cast<size_t>(season)][v];
      for (int i = 0; i < m.n; ++i) {
        // The diagonal is written as an exact 1, whatever the matrix holds there. Two stations
        // with a latent correlation of 0.5 give the rows "1 0.500000" and "0.500000 1".
        for (int j = 0; j < m.n; ++j) text += (j ? " " : "") + (i == j ? std::string("1") : shown(m.at(i, j), "%.6f"));
        text += "\n";
      }
    }
  return text;
}

// Collects every output as text in memory and writes to DIR only at the very end, so a refusal or
// a failure while reading, building or calibrating leaves DIR as it was. Stations keep the index k
// of network.stations throughout: scores, run names, list numbers (k + 1) and matrix rows all
// follow it.
int runInitNetwork(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  const InitNetworkOptions o = parseInitNetwork(arguments);
  std::error_code ec;
  const fs::path target(o.directory);
  if (fs::exists(target, ec) && !fs::is_directory(target, ec)) throw UsageError(o.directory + " exists and is no directory");
  // A directory that does not exist yet passes both tests and is created at the end.
  if (fs::exists(target, ec) && !fs::is_empty(target, ec) && !o.force)
    throw UsageError(o.directory + " is not empty; --force writes into it (replacing files of the same names)");

  const NetworkSeries network = readGhcnNetwork(o.observed, o.units);
  const size_t n = network.stations.size();
  if (n < 2)
    throw Stop(ExitStatus::kBadInput,
               o.observed + ": a network needs two stations or more, the file holds " + std::to_string(n));
  out << o.observed << ": " << n << " stations, " << isoDate(network.dates.front()) << " to "
      << isoDate(network.dates.back()) << " ("
      << (o.units == GhcnUnits::kTenths ? "tenths of mm and of C" : "mm and C") << ")\n";

  std::vector<StationScores> scores;
  for (size_t k = 0; k < n; ++k) scores.push_back(scoresOf(network, k));
  std::string refused;
  // Goes through ordered pairs, (a, b) as well as (b, a), so that each station short of days is
  // named in its own right. If C has 300 days in common with both A and B, the message names A
  // with C, B with C, and C with A.
  for (size_t a = 0; a < n; ++a)
    for (size_t b = 0; b < n; ++b)
      if (a != b) {
        const long common = commonDays(scores[a], scores[b]);
        if (common < o.minCommonDays) {
          refused += (refused.empty() ? "" : "; ") + network.stations[a].id + " (" + std::to_string(common) +
                     " days with " + network.stations[b].id + ")";
          // One partner is enough to refuse a station, so it appears once in the message however
          // many partners fall short.
          break;
        }
      }
  // Thrown only after all stations have been looked at, so that one run tells the user about all
  // of them.
  if (!refused.empty())
    throw Stop(ExitStatus::kBadInput,
               o.observed + ": too few days with precipitation in common with another station (at least " +
                   std::to_string(o.minCommonDays) + ", --min-common-days): " + refused);

  std::vector<std::string> runNames;
  for (const NetworkSeries::Station& s : network.stations) {
    // Different station IDs can lead to the same run name. The name is also the stem of the .SIT,
    // .STA and .WND files, so two stations sharing it would replace each other's files.
    std::string name = networkRunName(s.id);
    for (const std::string& taken : runNames)
      if (taken == name)
        throw Stop(ExitStatus::kBadInput,
                   o.observed + ": stations " + s.id + " and another make the same run name " + name);
    runNames.push_back(name);
  }

  // Every station as init builds it, in a scratch directory.
  const fs::path scratch = fs::temp_directory_path(ec) / ("kova-stats-init-network-" + std::to_string(::getpid()));
  // Process numbers are used again, so a directory left by an earlier process could bear this
  // name; its files must not mix with the new ones.
  fs::remove_all(scratch, ec);
  fs::create_directories(scratch, ec);
  // Removes the scratch directory on every way out of the function, a thrown Stop included. It
  // uses an error_code of its own so that the destructor does not throw while another exception is
  // under way.
  struct Cleanup {
    fs::path path;
    ~Cleanup() {
      std::error_code e;
      fs::remove_all(path, e);
    }
  } cleanup{scratch};
  // One first year for all stations, even those whose own records begin later: the simulated
  // series have to cover the same days to be compared.
  int beginYear = o.beginYear.value_or(network.dates.front().year);
  std::vector<WorkingDirectoryFile> files;
  std::string sites, statistics, winds, runs;
  for (size_t k = 0; k < n; ++k) {
    const NetworkSeries::Station& s = network.stations[k];
    const fs::path csv = scratch / (runNames[k] + ".csv");
    writeFileAtomically(csv.string(), stationCsv(network, s));
    // The station goes through the same entry point as the `init` command, with its options
    // spelled as on a command line. A station without a name is given its ID.
    std::vector<std::string> init = {(scratch / runNames[k]).string(), "--observed", csv.string(), "--name",
                                     s.name.empty() ? s.id : s.name, "--latitude", shown(s.latitude, "%.6f"),
                                     "--longitude", shown(s.longitude, "%.6f"), "--elevation",
                                     shown(s.elevation, "%.1f"), "--years", std::to_string(*o.years), "--begin-year",
                                     std::to_string(beginYear), "--run", runNames[k], "--model", o.model};
    if (!o.calibrate) init.push_back("--no-calibrate");
    if (o.calibrationYears) {
      init.push_back("--calibration-years");
      init.push_back(std::to_string(*o.calibrationYears));
    }
    // The report is held back and printed below under the station's heading, once the build has
    // succeeded. Messages for err are not held back.
    std::ostringstream report;
    try {
      kInitCommand.run(init, report, err);
    } catch (const Stop& e) {
      // Keeps the exit status that init chose and puts the input file and the station in front of
      // its message, which by itself could not say which station failed.
      throw Stop(e.status(), o.observed + ": station " + s.id + ": " + e.what());
    }
    out << "\n== station " << k + 1 << " " << s.id << " (" << s.name << "), run " << runNames[k] << "\n" << report.str();
    const fs::path built = scratch / runNames[k];
    files.push_back({runNames[k] + ".SIT", fileText(built / kSiteFileName)});
    files.push_back({runNames[k] + ".STA", fileText(built / kStatisticsFileName)});
    files.push_back({runNames[k] + ".WND", fileText(built / kWindFileName)});
    // A model file is not there for every build. When it is, it has to be renamed along with the
    // statistics file, since its name is derived from that file's name.
    const fs::path model = stationModelFileName((built / kStatisticsFileName).string());
    if (fs::exists(model, ec)) files.push_back({stationModelFileName(runNames[k] + ".STA"), fileText(model)});
    sites += listLine(k + 1, runNames[k] + ".SIT", s);
    statistics += listLine(k + 1, runNames[k] + ".STA", s);
    winds += listLine(k + 1, runNames[k] + ".WND", s);
    // The third station, for example, has k = 2 and number 3, its line in SITES.LST, STATS.LST and
    // WIND.LST alike.
    const int number = static_cast<int>(k + 1);
    runs += list_files::runRecord(runNames[k], number, number, number);
  }
  files.push_back({kRunControlFileName, runs + list_files::closingRunRecord("STOP")});
  files.push_back({kFileListFileName, list_files::fileListRecord(list_files::kFileListLabels[0], "SITES.LST") +
                                          list_files::fileListRecord(list_files::kFileListLabels[1], "STATS.LST") +
                                          list_files::fileListRecord(list_files::kFileListLabels[2], "WIND.LST")});
  files.push_back({"SITES.LST", sites});
  files.push_back({"STATS.LST", statistics});
  files.push_back({"WIND.LST", winds});

  // The dependence, season by season: the observed estimates, and the
  // latent matrices that start the calibration.
  const SeasonalDependence observed = seasonalDependence(network, scores);
  Matrices latent;
  for (int season = 0; season < kNetworkSeasons; ++season)
    for (size_t v = 0; v < kSharedVariables; ++v) {
      CorrelationMatrix& m = latent[static_cast<size_t>(season)][v];
      m = observed.matrices[static_cast<size_t>(season)][v];
      for (int a = 0; a < m.n; ++a)
        for (int b = a + 1; b < m.n; ++b) {
          // Only the pairs above the diagonal are visited, and each result goes into both halves
          // to keep the matrix symmetric. A pair without an estimate (NaN) starts at 0. The
          // wet/dry value is converted to a latent correlation, while amounts and temperature
          // anomalies start from the observed value itself.
          double x = m.at(a, b);
          if (std::isnan(x)) x = 0.0;
          else if (v == static_cast<size_t>(SharedVariable::kOccurrence))
            x = latentOccurrenceCorrelation(scores[static_cast<size_t>(a)], scores[static_cast<size_t>(b)], season, x);
          m.at(a, b) = m.at(b, a) = std::clamp(x, -kLargestLatent, kLargestLatent);
        }
    }
  // Has to come after the loop, as the pairs were set one by one, and before the matrices are
  // simulated or written. With --no-network-calibration this is their final state.
  repairAll(latent, out);

  if (o.networkCalibration) {
    // The simulations run on a copy of the working directory. Only the copied site files get the
    // calibration's number of years; the texts in files keep the years asked for with --years.
    const fs::path at = scratch / "network";
    fs::create_directories(at, ec);
    for (const WorkingDirectoryFile& f : files) {
      const bool site = f.name.size() > 4 && f.name.substr(f.name.size() - 4) == ".SIT";
      writeFileAtomically((at / f.name).string(), site ? withYears(f.content, o.networkCalibrationYears) : f.content);
    }
    const Realization realization{static_cast<std::int32_t>(kPcgRealizationCapacity / static_cast<std::int64_t>(n)) - 1,
                                  StreamFamily::kPcg32};
    out << "\ncalibrating the network: " << o.networkCalibrationYears
        << " simulated years in every iteration, on network realization " << realization.number
        << " of the PCG32 streams; largest and median errors of the simulated against the observed correlations\n";
    // The matrices of the iteration whose errors are smallest are kept:
    // the errors stop falling once they are the simulations' sampling noise.
    Matrices best = latent;
    // The starting value is never compared: iteration 0 is taken as the best whatever its score.
    double bestScore = 0.0;
    int bestIteration = 0;
    // One round writes the matrices, simulates, measures the errors, keeps the best so far, and
    // then either stops or corrects. Stopping comes before correcting, so no corrected matrix is
    // left without its simulation.
    for (int iteration = 0;; ++iteration) {
      writeFileAtomically((at / "NETWORK.DAT").string(), networkFileText(o, network, runNames, latent));
      // Every iteration gets the same realization, so a change in the errors comes from the
      // changed matrices and not from a switch to other random streams.
      runNetworkIn(at.string(), "NETWORK.DAT", realization);
      // Read in the order of runNames, so that pair (a, b) of the simulated matrices is the same
      // pair of stations as in the observed ones. From here the output passes through the same
      // scoring and estimates as the observations.
      const NetworkSeries generated = readNetworkOutputs(at.string(), runNames);
      std::vector<StationScores> generatedScores;
      for (size_t k = 0; k < n; ++k) generatedScores.push_back(scoresOf(generated, k));
      const SeasonalDependence simulated = seasonalDependence(generated, generatedScores);
      std::array<std::vector<double>, kSharedVariables> errors;
      for (int season = 0; season < kNetworkSeasons; ++season)
        for (size_t v = 0; v < kSharedVariables; ++v)
          for (int a = 0; a < static_cast<int>(n); ++a)
            for (int b = a + 1; b < static_cast<int>(n); ++b) {
              const double want = observed.matrices[static_cast<size_t>(season)][v].at(a, b);
              const double got = simulated.matrices[static_cast<size_t>(season)][v].at(a, b);
              // A pair lacking either estimate is left out of the errors; one NaN would make the
              // sum of the score useless for comparison.
              if (!std::isnan(want) && !std::isnan(got)) errors[v].push_back(std::fabs(got - want));
            }
      char line[200];
      std::snprintf(line, sizeof line, "iteration %d: wet/dry %.4f, %.4f; amounts %.4f, %.4f; temperature anomalies %.4f, %.4f\n",
                    iteration, largest(errors[0]), median(errors[0]), largest(errors[1]), median(errors[1]),
                    largest(errors[2]), median(errors[2]));
      out << line << std::flush;
      // The medians count in full and the largest errors by a quarter, so one noisy pair does not
      // decide alone. Medians of 0.004, 0.006 and 0.005 with largest errors of 0.02, 0.04 and 0.02
      // give 0.015 + 0.08 / 4 = 0.035.
      const double score = median(errors[0]) + median(errors[1]) + median(errors[2]) +
                           (largest(errors[0]) + largest(errors[1]) + largest(errors[2])) / 4.0;
      if (iteration == 0 || score < bestScore) {
        bestScore = score;
        best = latent;
        bestIteration = iteration;
      }
      // All three variables have to be within their limits in the same iteration. This only ends
      // the loop; the matrices written are still those with the lowest score.
      const bool close = largest(errors[0]) <= 0.01 && largest(errors[1]) <= 0.02 && largest(errors[2]) <= 0.01;
      if (close || iteration == o.networkIterations) break;
      // Each latent correlation moves towards the one that scales the
      // simulated correlation to the observed (a step along the line
      // through the origin), or by the difference where the simulated one
      // is near 0; the steps are shortened, so that a pair whose estimates
      // are mostly sampling noise (few common wet days in a dry season)
      // does not swing.
      for (int season = 0; season < kNetworkSeasons; ++season)
        for (size_t v = 0; v < kSharedVariables; ++v) {
          CorrelationMatrix& m = latent[static_cast<size_t>(season)][v];
          for (int a = 0; a < m.n; ++a)
            for (int b = a + 1; b < m.n; ++b) {
              const double want = observed.matrices[static_cast<size_t>(season)][v].at(a, b);
              const double got = simulated.matrices[static_cast<size_t>(season)][v].at(a, b);
              // A pair that cannot be compared gets no step; only the repair of the whole matrix
              // can still change it.
              if (std::isnan(want) || std::isnan(got)) continue;
              const double x = m.at(a, b);
              // With a latent value of 0.50, a simulated 0.40 and an observed 0.44, scaling gives
              // 0.55 and a step of 0.05. Where the simulated value is small or has the other sign,
              // the ratio would be huge or negative, so the difference is used: 0.02 simulated
              // against 0.10 observed gives 0.08.
              const double step = std::fabs(got) > 0.05 && want * got > 0 ? x * want / got - x : want - got;
              // The step is limited first and shortened afterwards, so a pair moves by at most
              // 0.07 in one iteration. A step of 0.05 becomes 0.035, taking 0.50 to 0.535; a step
              // of 0.6 is cut to 0.1 and becomes 0.07.
              m.at(a, b) = m.at(b, a) =
                  std::clamp(x + kStepShare * std::clamp(step, -kLargestStep, kLargestStep), -kLargestLatent, kLargestLatent);
            }
        }
      repairAll(latent, out);
    }
    // At this point latent holds the matrices of the last simulation, which may have done worse
    // than an earlier one.
    latent = best;
    out << "the matrices of iteration " << bestIteration << " are written\n";
  }
  // Added only now, since it needs the final matrices; the calibration wrote its own NETWORK.DAT
  // into the scratch copy.
  files.push_back({"NETWORK.DAT", networkFileText(o, network, runNames, latent)});

  std::string csv =
      "season,station_a,station_b,distance_km,wet_dry_days,wet_dry,occurrence_latent,amount,amount_latent,"
      "temperature_anomaly,residual_latent\n";
  for (int season = 0; season < kNetworkSeasons; ++season)
    for (size_t a = 0; a < n; ++a)
      for (size_t b = a + 1; b < n; ++b) {
        const auto ia = static_cast<int>(a), ib = static_cast<int>(b);
        const auto& obs = observed.matrices[static_cast<size_t>(season)];
        const auto& lat = latent[static_cast<size_t>(season)];
        const NetworkSeries::Station& sa = network.stations[a];
        const NetworkSeries::Station& sb = network.stations[b];
        // The observed columns are the estimates before any repair, and the latent ones are
        // exactly what NETWORK.DAT holds, rounded to four decimals instead of six. Indices 0, 1
        // and 2 are wet/dry, amounts and temperature anomalies, in step with the header above.
        csv += std::string(periodName(season)) + "," + sa.id + "," + sb.id + "," +
               shown(distanceKm(sa.latitude, sa.longitude, sb.latitude, sb.longitude), "%.1f") + "," +
               shown(observed.days[static_cast<size_t>(season)].at(ia, ib), "%.0f") + "," + shown(obs[0].at(ia, ib)) +
               "," + shown(lat[0].at(ia, ib)) + "," + shown(obs[1].at(ia, ib)) + "," + shown(lat[1].at(ia, ib)) + "," +
               shown(obs[2].at(ia, ib)) + "," + shown(lat[2].at(ia, ib)) + "\n";
      }
  files.push_back({"PAIRS.CSV", csv});

  out << "\npairs, whole year (by season in PAIRS.CSV): days with precipitation at both, observed correlations\n"
      << "  station a    station b        km    days  wet/dry  amount  Tmax anom\n";
  for (size_t a = 0; a < n; ++a)
    for (size_t b = a + 1; b < n; ++b) {
      // Season -1 stands for the whole year. These figures are computed afresh for the report and
      // do not enter the matrices.
      const Correlation wd = wetDryCorrelation(network, scores[a], scores[b], -1);
      const Correlation am = amountCorrelation(network, scores[a], scores[b], -1);
      // This column shows Tmax alone, whereas the seasonal temperature estimate averages Tmax and
      // Tmin, so the two need not agree.
      const Correlation tx = anomalyCorrelation(network, scores[a], scores[b], -1, true);
      char line[200];
      const NetworkSeries::Station& sa = network.stations[a];
      const NetworkSeries::Station& sb = network.stations[b];
      std::snprintf(line, sizeof line, "  %-12s %-12s %7.1f %7ld  %7.3f  %6.3f  %9.3f\n", sa.id.c_str(),
                    sb.id.c_str(), distanceKm(sa.latitude, sa.longitude, sb.latitude, sb.longitude), wd.days, wd.value,
                    am.value, tx.value);
      out << line;
    }

  fs::create_directories(target, ec);
  // The call sets ec anew and clears it on success, so errors ignored further up do not show here.
  // A directory that exists already is no error.
  if (ec) throw Stop(ExitStatus::kSystemFailure, o.directory + ": cannot create the directory (" + ec.message() + ")");
  // Each file is replaced whole, but the set is written one file after another. With --force,
  // files in DIR under other names stay as they are.
  for (const WorkingDirectoryFile& f : files) writeFileAtomically((target / f.name).string(), f.content);
  out << "\nwrote " << o.directory << ": " << files.size() << " files\nrun it with: kova -C " << o.directory
      << " --network NETWORK.DAT\n";
  return 0;
}

}  // namespace

const Subcommand kInitNetworkCommand = {"init-network",
                                        "a working directory for kova --network from a multi-station CSV", kInitNetworkUsage,
                                        false, runInitNetwork};

}  // namespace kova::stats
