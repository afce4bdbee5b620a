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

#include "generator/correlation_repair.h"
#include "inputs/network_file.h"
#include "inputs/station_model_file.h"
#include "tools/stats/network_dependence.h"
#include "tools/stats/network_series.h"
#include "tools/stats/option_values.h"
#include "tools/stats/staged_output.h"
#include "tools/stats/station_directory.h"
#include "tools/stats/subcommand.h"

namespace kova::stats {

namespace {

namespace fs = std::filesystem;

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
of the stations' daily deviates, estimated on the days each pair has in
common: for occurrence the latent correlation that gives back the observed
wet/dry correlation, by simulation of the two stations' Markov chains
(Wilks 1998); for amounts the correlation of the normal scores of the
amounts on days wet at both; for the temperature and radiation residuals
the mean of the Tmax and Tmin anomaly correlations. PAIRS.CSV lists every
pair's estimates with its sample sizes.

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
  --force            write into DIR although it holds files
)";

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
};

InitNetworkOptions parseInitNetwork(const std::vector<std::string>& arguments) {
  InitNetworkOptions o;
  std::vector<std::string> positional;
  ArgumentCursor cursor(arguments);
  while (!cursor.done()) {
    const std::string& a = cursor.next();
    if (a == "--observed") o.observed = cursor.value(a);
    else if (a == "--years") o.years = parseWholeOption(a, cursor.value(a), 1);
    else if (a == "--begin-year") o.beginYear = parseWholeOption(a, cursor.value(a), 1);
    else if (a == "--min-common-days") o.minCommonDays = parseWholeOption(a, cursor.value(a), 3);
    else if (a == "--no-calibrate") o.calibrate = false;
    else if (a == "--calibration-years") o.calibrationYears = parseWholeOption(a, cursor.value(a), 1);
    else if (a == "--force") o.force = true;
    else if (a == "--model") {
      o.model = cursor.value(a);
      if (o.model != "generic" && o.model != "fitted") throw UsageError("--model is generic or fitted, not '" + o.model + "'");
    } else if (a == "--units") {
      const std::string units = cursor.value(a);
      if (units == "metric") o.units = GhcnUnits::kMetric;
      else if (units == "tenths") o.units = GhcnUnits::kTenths;
      else throw UsageError("--units is metric or tenths, not '" + units + "'");
    } else if (looksLikeOption(a)) throw UsageError("unknown option " + a);
    else positional.push_back(a);
  }
  if (positional.size() != 1) throw UsageError("init-network needs one directory, DIR");
  o.directory = positional[0];
  if (o.observed.empty()) throw UsageError("init-network needs --observed FILE.csv");
  if (!o.years) throw UsageError("init-network needs --years N");
  if (*o.years > 9999) throw UsageError("--years must be at most 9999");
  return o;
}

// A STATION value as a run name: letters, digits, '-', '_', '.'; others
// become '_'; at most 20 characters.
std::string runNameOf(const std::string& id) {
  std::string name;
  for (char c : id)
    name += std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' ? c : '_';
  if (name.size() > 20) name.resize(20);
  return name.empty() ? std::string("STATION") : name;
}

std::string shown(double v, const char* format = "%.4f") {
  char text[40];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

std::string listLine(size_t number, const std::string& file, const NetworkSeries::Station& s) {
  char text[120];
  std::snprintf(text, sizeof text, "%zu %s %.2f %.2f\r\n", number, file.c_str(), s.latitude, s.longitude);
  return text;
}

// The station's days as a CSV init reads: date, prcp, tmax, tmin.
std::string stationCsv(const NetworkSeries& n, const NetworkSeries::Station& s) {
  std::string text = "date,prcp,tmax,tmin\n";
  auto value = [](float v) { return std::isnan(v) ? std::string() : shown(static_cast<double>(v), "%.2f"); };
  for (size_t k = 0; k < n.days(); ++k) {
    if (std::isnan(s.precipitation[k]) && std::isnan(s.tmax[k]) && std::isnan(s.tmin[k])) continue;
    text += isoDate(n.dates[k]) + "," + value(s.precipitation[k]) + "," + value(s.tmax[k]) + "," + value(s.tmin[k]) + "\n";
  }
  return text;
}

std::string fileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct PairRow {
  size_t a, b;
  int season;
  double km;
  long common;
  Correlation wetDry, amount, tmax, tmin;
  double occurrence, amountLatent, residual;
};

int runInitNetwork(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  const InitNetworkOptions o = parseInitNetwork(arguments);
  std::error_code ec;
  const fs::path target(o.directory);
  if (fs::exists(target, ec) && !fs::is_directory(target, ec)) throw UsageError(o.directory + " exists and is no directory");
  if (fs::exists(target, ec) && !fs::is_empty(target, ec) && !o.force)
    throw UsageError(o.directory + " is not empty; --force writes into it (replacing files of the same names)");

  const NetworkSeries network = readGhcnNetwork(o.observed, o.units);
  const size_t n = network.stations.size();
  if (n < 2) throw StatsError(o.observed + ": a network needs two stations or more, the file holds " + std::to_string(n));
  out << o.observed << ": " << n << " stations, " << isoDate(network.dates.front()) << " to "
      << isoDate(network.dates.back()) << " ("
      << (o.units == GhcnUnits::kTenths ? "tenths of mm and of C" : "mm and C") << ")\n";

  std::vector<StationScores> scores;
  for (size_t k = 0; k < n; ++k) scores.push_back(scoresOf(network, k));
  std::string refused;
  for (size_t a = 0; a < n; ++a)
    for (size_t b = 0; b < n; ++b)
      if (a != b) {
        const long common = commonDays(scores[a], scores[b]);
        if (common < o.minCommonDays) {
          refused += (refused.empty() ? "" : "; ") + network.stations[a].id + " (" + std::to_string(common) +
                     " days with " + network.stations[b].id + ")";
          break;
        }
      }
  if (!refused.empty())
    throw StatsError(o.observed + ": too few days with precipitation in common with another station (at least " +
                     std::to_string(o.minCommonDays) + ", --min-common-days): " + refused);

  std::vector<std::string> runNames;
  for (const NetworkSeries::Station& s : network.stations) {
    std::string name = runNameOf(s.id);
    for (const std::string& taken : runNames)
      if (taken == name) throw StatsError(o.observed + ": stations " + s.id + " and another make the same run name " + name);
    runNames.push_back(name);
  }

  // Every station as init builds it, in a scratch directory.
  const fs::path scratch = fs::temp_directory_path(ec) / ("kova-stats-init-network-" + std::to_string(::getpid()));
  fs::remove_all(scratch, ec);
  fs::create_directories(scratch, ec);
  struct Cleanup {
    fs::path path;
    ~Cleanup() {
      std::error_code e;
      fs::remove_all(path, e);
    }
  } cleanup{scratch};
  int beginYear = o.beginYear.value_or(network.dates.front().year);
  std::vector<WorkingDirectoryFile> files;
  std::string sites, statistics, winds, runs;
  for (size_t k = 0; k < n; ++k) {
    const NetworkSeries::Station& s = network.stations[k];
    const fs::path csv = scratch / (runNames[k] + ".csv");
    writeFileAtomically(csv.string(), stationCsv(network, s));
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
    std::ostringstream report;
    try {
      kInitCommand.run(init, report, err);
    } catch (const StatsError& e) {
      throw StatsError(o.observed + ": station " + s.id + ": " + e.what(), e.status());
    }
    out << "\n== station " << k + 1 << " " << s.id << " (" << s.name << "), run " << runNames[k] << "\n" << report.str();
    const fs::path built = scratch / runNames[k];
    files.push_back({runNames[k] + ".SIT", fileText(built / kSiteFileName)});
    files.push_back({runNames[k] + ".STA", fileText(built / kStatisticsFileName)});
    files.push_back({runNames[k] + ".WND", fileText(built / kWindFileName)});
    const fs::path model = stationModelFileName((built / kStatisticsFileName).string());
    if (fs::exists(model, ec)) files.push_back({stationModelFileName(runNames[k] + ".STA"), fileText(model)});
    sites += listLine(k + 1, runNames[k] + ".SIT", s);
    statistics += listLine(k + 1, runNames[k] + ".STA", s);
    winds += listLine(k + 1, runNames[k] + ".WND", s);
    runs += "'" + runNames[k] + "' " + std::to_string(k + 1) + " " + std::to_string(k + 1) + " " +
            std::to_string(k + 1) + "\r\n";
  }
  files.push_back({"KOVARUN.DAT", runs + "'STOP' 0 0 0\r\n"});
  files.push_back({"KOVAFILE.DAT", "SITELIST  SITES.LST\r\nSTATLIST  STATS.LST\r\nWINDLIST  WIND.LST\r\n"});
  files.push_back({"SITES.LST", sites});
  files.push_back({"STATS.LST", statistics});
  files.push_back({"WIND.LST", winds});

  // The dependence, season by season.
  std::vector<PairRow> pairs;
  std::array<std::array<CorrelationMatrix, kSharedVariables>, kNetworkSeasons> matrices;
  for (int season = 0; season < kNetworkSeasons; ++season) {
    for (auto& m : matrices[static_cast<size_t>(season)]) m = CorrelationMatrix::identity(static_cast<int>(n));
    for (size_t a = 0; a < n; ++a)
      for (size_t b = a + 1; b < n; ++b) {
        const NetworkSeries::Station& sa = network.stations[a];
        const NetworkSeries::Station& sb = network.stations[b];
        PairRow row{a, b, season, distanceKm(sa.latitude, sa.longitude, sb.latitude, sb.longitude),
                    commonDays(scores[a], scores[b]),
                    wetDryCorrelation(network, scores[a], scores[b], season),
                    amountCorrelation(network, scores[a], scores[b], season),
                    anomalyCorrelation(network, scores[a], scores[b], season, true),
                    anomalyCorrelation(network, scores[a], scores[b], season, false), 0.0, 0.0, 0.0};
        auto orZero = [](double v) { return std::isnan(v) ? 0.0 : v; };
        row.occurrence = std::isnan(row.wetDry.value)
                             ? 0.0
                             : latentOccurrenceCorrelation(scores[a], scores[b], season, row.wetDry.value);
        row.amountLatent = std::clamp(orZero(row.amount.value), -0.999, 0.999);
        const double tmax = row.tmax.value, tmin = row.tmin.value;
        row.residual = std::isnan(tmax) ? orZero(tmin) : std::isnan(tmin) ? tmax : (tmax + tmin) / 2.0;
        row.residual = std::clamp(row.residual, -0.999, 0.999);
        const double values[kSharedVariables] = {row.occurrence, row.amountLatent, row.residual};
        for (size_t v = 0; v < kSharedVariables; ++v) {
          CorrelationMatrix& m = matrices[static_cast<size_t>(season)][v];
          m.at(static_cast<int>(a), static_cast<int>(b)) = m.at(static_cast<int>(b), static_cast<int>(a)) = values[v];
        }
        pairs.push_back(row);
      }
    for (size_t v = 0; v < kSharedVariables; ++v) {
      CorrelationMatrix& m = matrices[static_cast<size_t>(season)][v];
      const CorrelationRepair repair = repairCorrelation(m);
      if (repair.repaired)
        out << "\n" << periodName(season) << " " << sharedVariableName(static_cast<SharedVariable>(v))
            << " matrix not positive definite (smallest eigenvalue " << shown(repair.smallestEigenvalue)
            << "): replaced by the nearest correlation matrix, largest change " << shown(repair.largestChange) << "\n";
    }
  }

  std::string text = std::string(kNetworkHeader) + "\n# made by kova-stats init-network from " +
                     fs::path(o.observed).filename().string() + "\n";
  for (size_t k = 0; k < n; ++k)
    text += "STATION " + runNames[k] + "   # " + network.stations[k].id + " " + network.stations[k].name + ", " +
            shown(network.stations[k].latitude, "%.4f") + " " + shown(network.stations[k].longitude, "%.4f") + "\n";
  for (size_t v = 0; v < kSharedVariables; ++v)
    for (int season = 0; season < kNetworkSeasons; ++season) {
      text += std::string(sharedVariableName(static_cast<SharedVariable>(v))) + " " + seasonMonths(season) + "   # " +
              periodName(season) + "\n";
      const CorrelationMatrix& m = matrices[static_cast<size_t>(season)][v];
      for (int i = 0; i < m.n; ++i) {
        for (int j = 0; j < m.n; ++j) text += (j ? " " : "") + (i == j ? std::string("1") : shown(m.at(i, j)));
        text += "\n";
      }
    }
  files.push_back({"NETWORK.DAT", text});

  std::string csv =
      "season,station_a,station_b,distance_km,common_days,wet_dry,wet_dry_days,occurrence_latent,amount,amount_days,"
      "tmax_anomaly,tmax_days,tmin_anomaly,tmin_days,residual_latent\n";
  for (const PairRow& r : pairs)
    csv += std::string(periodName(r.season)) + "," + network.stations[r.a].id + "," + network.stations[r.b].id + "," +
           shown(r.km, "%.1f") + "," + std::to_string(r.common) + "," + shown(r.wetDry.value) + "," +
           std::to_string(r.wetDry.days) + "," + shown(r.occurrence) + "," + shown(r.amount.value) + "," +
           std::to_string(r.amount.days) + "," + shown(r.tmax.value) + "," + std::to_string(r.tmax.days) + "," +
           shown(r.tmin.value) + "," + std::to_string(r.tmin.days) + "," + shown(r.residual) + "\n";
  files.push_back({"PAIRS.CSV", csv});

  out << "\npairs (whole year: days with precipitation at both; by season in PAIRS.CSV):\n"
      << "  station a    station b     km    days  wet/dry  latent JJA  amount  Tmax anom\n";
  for (size_t a = 0; a < n; ++a)
    for (size_t b = a + 1; b < n; ++b) {
      const Correlation wd = wetDryCorrelation(network, scores[a], scores[b], -1);
      const Correlation am = amountCorrelation(network, scores[a], scores[b], -1);
      const Correlation tx = anomalyCorrelation(network, scores[a], scores[b], -1, true);
      double latent = 0;
      for (const PairRow& r : pairs)
        if (r.a == a && r.b == b && r.season == 2) latent = r.occurrence;
      char line[200];
      const NetworkSeries::Station& sa = network.stations[a];
      const NetworkSeries::Station& sb = network.stations[b];
      std::snprintf(line, sizeof line, "  %-12s %-12s %6.1f %6ld  %7.3f  %10.3f  %6.3f  %9.3f\n", sa.id.c_str(),
                    sb.id.c_str(), distanceKm(sa.latitude, sa.longitude, sb.latitude, sb.longitude), wd.days, wd.value,
                    latent, am.value, tx.value);
      out << line;
    }

  fs::create_directories(target, ec);
  if (ec) throw StatsError(o.directory + ": cannot create the directory (" + ec.message() + ")", ExitStatus::kSystemFailure);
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
