// kova-stats init: a ready working directory from an observed daily series,
// with statistics calibrated so that kova gives the observations back.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

#include "formats/statistics_file.h"
#include "tools/stats/analysis/fitted_model.h"
#include "tools/stats/analysis/low_frequency_fit.h"
#include "tools/stats/analysis/occurrence_fit.h"
#include "tools/stats/analysis/rainfall_fit.h"
#include "tools/stats/series/csv_station_position.h"
#include "tools/stats/simulation/calibration.h"
#include "tools/stats/simulation/ensemble.h"
#include "tools/stats/simulation/rainfall_calibration.h"
#include "inputs/station_model_file.h"
#include "tools/stats/analysis/sampling_errors.h"
#include "tools/stats/commands/option_table.h"
#include "tools/stats/commands/series_options.h"
#include "tools/stats/commands/subcommand.h"
#include "tools/stats/simulation/station_directory.h"
#include "tools/stats/simulation/station_files.h"
#include "tools/stats/simulation/station_simulation.h"

namespace kova::stats {

namespace {

namespace fs = std::filesystem;

constexpr const char* kInitUsage = R"(usage: kova-stats init DIR --observed FILE --name TEXT --latitude DEG
                        --longitude DEG --elevation M --years N
                        [--begin-year YYYY] [--run NAME] [--no-calibrate]
                        [--cycles N] [--calibration-years N]
                        [--calibration-realization K]
                        [--members N [--streams FAMILY]] [--force]
                        [--model generic|fitted]

Writes a working directory for kova from an observed daily series: the run
control file KOVARUN.DAT (one run and the terminating record), the file-list
file KOVAFILE.DAT, the three list files SITES.LST, STATS.LST and WIND.LST,
the site file STATION.SIT, the statistics file STATION.STA and the wind file
STATION.WND. `kova -C DIR` (or `cd DIR && kova`) then simulates N years.

The statistics are derived from the observations and then calibrated: kova's
generator is run in this process on the statistics, its monthly wet days,
PW/W and precipitation and its temperature means and deviations are
compared with the observed ones, and the statistics are adjusted until they
agree. The iterations and what remains are printed.

A CSV with GHCN-Daily's LATITUDE, LONGITUDE and ELEVATION columns gives the
station position from its first row that has them; an option given on the
command line overrides its column.

Options:
  --observed FILE        the observed daily series (required)
  --name TEXT            station name, the site file's first title line
                         (required)
  --latitude DEG         degrees, north positive, -90 to 90 (required
                         unless the CSV has a LATITUDE column)
  --longitude DEG        degrees, east positive (west negative), -180 to 180
                         (required unless the CSV has a LONGITUDE column)
  --elevation M          metres above sea level, -999 to 9999 (required
                         unless the CSV has an ELEVATION column)
  --years N              years kova simulates, 1 to 9999 (required)
  --begin-year YYYY      first simulated year (default: the first observed)
  --run NAME             run name, naming kova's output files NAME.OUT,
                         NAME.DLY and NAME.ERR: up to 20 letters, digits,
                         '-', '_' or '.' (default: STATION)
  --no-calibrate         write the statistics as taken from the observations
  --cycles N             generator cycles of the run, 0 to 9999 (default 0)
  --calibration-years N  years simulated in each calibration step (default
                         1000)
  --calibration-realization K
                         the PCG32 realization the calibration's simulations
                         run on, 1 to 1048576 (default 1048576, the last: no
                         run without a realization, no ensemble member and
                         no MINSTD realization shares its random numbers)
  --members N            an ensemble: N runs NAME0001, NAME0002, ... of the
                         station, on realizations 1 to N (as
                         `kova-stats ensemble DIR --members N`); not with
                         --cycles, which a realization replaces
  --streams FAMILY       the members' stream family: pcg32 (default, any
                         number of years) or minstd (kova's built-in
                         generator: at most 735 members of 300 years)
  --force                write into DIR although it holds files (files of
                         the same names are replaced, others stay)
  --model fitted         also fit the station model file STATION.STA.FIT:
                         Tmax, Tmin (and radiation, when observed) by month
                         on wet and on dry days, and the seasonal lag-0 and
                         lag-1 correlations of their residuals; below 10
                         years of record every monthly row is smoothed to
                         two annual harmonics; the wet-day amounts and the
                         wet/dry chain's order by season. The calibration
                         simulates with it and also matches the seasons'
                         wet-day amount SD, p90 and p99, spell p90 and p99
                         and 1-day dry-spell share, each within its
                         tolerance or observed standard error; one the
                         record is too short to estimate (a spell p99 of a
                         few years) by its percentile among generated
                         blocks of the record's length (5 to 95).
                         `--model generic` (the default) writes no such file
                         and leaves kova's model as it is.
)";

// The optional members tell "not given" apart from a real value: a latitude or an elevation of 0
// is valid and must not be replaced by the CSV's. A members value of 0 means a single run and no
// ensemble.
struct InitOptions {
  std::string directory;
  std::string observed;
  std::optional<std::string> name;
  std::optional<double> latitude, longitude, elevation;
  std::optional<int> years, beginYear;
  std::string runName = "STATION";
  bool calibrate = true;
  bool force = false;
  int calibrationYears = 1000;
  int cycles = 0;
  // Only the number can be chosen on the command line; runInit always pairs it with the PCG32
  // family.
  int calibrationRealization = kCalibrationRealization.number;
  int members = 0;
  bool fittedModel = false;
  // Kept without a default so that --streams without --members can be refused; the default family
  // is filled in where it is used.
  std::optional<StreamFamily> family;
  SeriesOptions series;
};

// %g keeps a value in a message short: 91.5 appears as 91.5, where std::to_string would give
// 91.500000.
std::string shown(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

// What the options leave out of the station position, from the CSV's
// GHCN-Daily LATITUDE, LONGITUDE and ELEVATION columns when it has them.
void takePositionFromCsv(InitOptions& o) {
  // With all three values given the CSV is not opened for its position, and the fixed daily format
  // is left out because it has no named columns.
  if ((o.latitude && o.longitude && o.elevation) || o.series.format == InputFormat::kDailyFixed) return;
  const std::optional<CsvStationPosition> p = readCsvStationPosition(o.observed);
  if (!p) return;
  // Each value is filled in by itself: with --latitude given and all three columns present, only
  // longitude and elevation come from the CSV.
  if (!o.latitude) o.latitude = p->latitude;
  if (!o.longitude) o.longitude = p->longitude;
  if (!o.elevation) o.elevation = p->elevation;
}

// The order matters after parsing. The observed file must be known before the position is taken
// from it, and the position must be complete before the range checks, which therefore cover values
// from the CSV as well as from options.
InitOptions parseInit(const std::vector<std::string>& arguments) {
  InitOptions o;
  // The entries write straight into o. setOption stores its last argument when the option appears,
  // so --no-calibrate turns calibrate off while --force turns force on.
  OptionTable table = {
      textOption("--observed", o.observed), textOption("--name", o.name), realOption("--latitude", o.latitude),
      realOption("--longitude", o.longitude), realOption("--elevation", o.elevation),
      wholeOption("--years", o.years, 1), wholeOption("--begin-year", o.beginYear, 1), textOption("--run", o.runName),
      setOption("--no-calibrate", o.calibrate, false), setOption("--force", o.force, true),
      wholeOption("--calibration-years", o.calibrationYears, 1), wholeOption("--cycles", o.cycles, 0),
      wholeOption("--calibration-realization", o.calibrationRealization, 1),
      flagOption("--calibration-cycles",
                 [] {
                   // The option stays in the table only to tell users of the former name what to
                   // give instead; meeting it ends the parsing.
                   throw UsageError("--calibration-cycles is gone: the calibration simulates on a realization of its "
                                    "own, chosen by --calibration-realization K");
                 }),
      wholeOption("--members", o.members, 1),
      valueOption("--model",
                  [&o](const std::string& model) {
                    if (model != "fitted" && model != "generic")
                      throw UsageError("--model is generic or fitted, not '" + model + "'");
                    o.fittedModel = model == "fitted";
                  }),
      familyOption("--streams", o.family)};
  addSeriesOptions(table, o.series);
  const std::vector<std::string> positional = parseOptions(arguments, table);
  if (positional.size() != 1) throw UsageError("init needs one directory, DIR");
  o.directory = positional[0];
  if (o.observed.empty()) throw UsageError("init needs --observed FILE");
  if (!o.name) throw UsageError("init needs --name TEXT");
  // Must follow the test for --observed and precede the tests for missing coordinates, whose
  // messages offer the CSV columns as an alternative.
  takePositionFromCsv(o);
  if (!o.latitude) throw UsageError("init needs --latitude DEG (or a LATITUDE column in the CSV)");
  if (!o.longitude) throw UsageError("init needs --longitude DEG (or a LONGITUDE column in the CSV)");
  if (!o.elevation) throw UsageError("init needs --elevation M (or an ELEVATION column in the CSV)");
  if (!o.years) throw UsageError("init needs --years N");
  // The limits themselves are allowed: 90 and -90 pass, 90.5 is refused.
  if (std::fabs(*o.latitude) > kLatitudeLimit)
    throw UsageError("--latitude must lie within -90 and 90 degrees, not " + shown(*o.latitude));
  if (std::fabs(*o.longitude) > kLongitudeLimit)
    throw UsageError("--longitude must lie within -180 and 180 degrees (west negative), not " +
                     shown(*o.longitude));
  if (*o.elevation < kLowestElevation || *o.elevation > kHighestElevation)
    throw UsageError("--elevation must lie within -999 and 9999 metres, not " + shown(*o.elevation));
  if (*o.years > kLargestYearField) throw UsageError("--years must be at most 9999");
  if (o.cycles > kLargestYearField) throw UsageError("--cycles must be at most 9999");
  if (o.calibrationRealization > kPcgRealizationCapacity)
    throw UsageError("--calibration-realization must be at most " + std::to_string(kPcgRealizationCapacity) +
                     ", the realizations of the PCG32 streams");
  // Refused rather than ignored, since a stream family has no effect on a single run.
  if (o.family && o.members == 0) throw UsageError("--streams goes with --members N");
  if (o.members > 0) {
    const StreamFamily family = o.family.value_or(kEnsembleFamily);
    if (o.cycles > 0)
      throw UsageError("--members and --cycles exclude each other: every member is a realization, which replaces "
                       "the generator cycles");
    // An empty string means that the ensemble is possible; otherwise the text says why not. The
    // run length counts here, because the minstd family limits the years of a run as well as the
    // number of members.
    if (std::string problem = ensembleProblem(o.members, family, *o.years); !problem.empty())
      throw UsageError("--members " + std::to_string(o.members) + " of " + std::to_string(*o.years) +
                       "-year runs: " + problem);
    // The members use realizations 1 to N, so N must stay below the calibration's number or one
    // member would repeat the random numbers the statistics were tuned on. With
    // --calibration-realization 10, 9 members pass and 10 are refused. Members of another family
    // can't collide. The test applies with --no-calibrate too.
    if (family == kCalibrationRealization.family && o.members >= o.calibrationRealization)
      throw UsageError("--members " + std::to_string(o.members) + " reaches the calibration's realization " +
                       std::to_string(o.calibrationRealization) +
                       " of the PCG32 streams; give fewer members or a --calibration-realization above them");
  }
  if (o.beginYear && *o.beginYear > kLargestYearField) throw UsageError("--begin-year must be at most 9999");
  // The run name becomes part of kova's output file names, hence the restricted characters and
  // length; an empty answer means the name is usable.
  if (std::string problem = runNameProblem(o.runName); !problem.empty())
    throw UsageError("--run '" + o.runName + "' " + problem);
  return o;
}

// Whether `path` is a directory that holds anything, or something else
// that is in the way.
void checkDirectory(const InitOptions& o) {
  // The error-code overloads keep the tests from throwing. An absent path is fine, because runInit
  // creates it. --force lifts only the last refusal: a regular file at this path is refused in any
  // case.
  std::error_code ec;
  const fs::path dir(o.directory);
  if (!fs::exists(dir, ec)) return;
  if (!fs::is_directory(dir, ec)) throw UsageError(o.directory + " exists and is no directory");
  if (!fs::is_empty(dir, ec) && !o.force)
    throw UsageError(o.directory + " is not empty; --force writes into it (replacing files of the same names)");
}

// DIR as an absolute path without a trailing separator, so that "station/"
// and "." name the directory itself.
fs::path targetPath(const std::string& directory) {
  // For "station/" in /work the normal form is /work/station/, which has no file name, so the
  // parent /work/station is taken. "." becomes /work/ and then /work. StagingDirectory needs both
  // the name and the parent of this path.
  fs::path target = fs::absolute(fs::path(directory)).lexically_normal();
  if (!target.has_filename() && target.has_parent_path()) target = target.parent_path();
  return target;
}

// A scratch directory for the calibration's files and, when DIR does not
// exist yet, for the finished directory before it is renamed into place
// (it then lies beside DIR, on the same file system). Removed on the way out.
class StagingDirectory {
 public:
  // Beside the target the name starts with a dot and the target's own name, such as
  // .station.kova-stats-XXXXXX; elsewhere it lies in the system's temporary directory. The first
  // form is needed for the later rename, which can't cross file systems.
  StagingDirectory(const fs::path& target, bool besideTarget) {
    std::error_code ec;
    fs::path parent = besideTarget ? target.parent_path() : fs::temp_directory_path(ec);
    // Missing parents of DIR are made here. A failure isn't reported at this point, but then
    // mkdtemp fails in turn and raises the error.
    if (besideTarget) fs::create_directories(parent, ec);
    std::string pattern =
        (parent / ((besideTarget ? "." + target.filename().string() : std::string("kova-stats-init")) +
                   ".kova-stats-XXXXXX"))
            .string();
    // mkdtemp replaces the six X in the buffer with the characters it chose, so pattern must be
    // writable and holds the real path afterwards. If it fails the constructor throws, the
    // destructor doesn't run, and there is no scratch directory to remove.
    if (mkdtemp(pattern.data()) == nullptr)
      throw Stop(ExitStatus::kBadInput, parent.string() + ": cannot create a scratch directory for " + target.string());
    path_ = pattern;
  }
  // Runs on errors too, so an exception during calibration leaves no scratch files. The error code
  // keeps remove_all from throwing inside a destructor.
  ~StagingDirectory() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  // Gives up ownership once the directory has been renamed to DIR; an empty path tells the
  // destructor to do nothing.
  void released() { path_.clear(); }

 private:
  fs::path path_;
};

// Gives the signed deviation from the observed value: 4.2 against 4.0 gives +5.0%. An observed
// value of 0 would divide by zero, so it is shown as +0.0%.
std::string percent(double generated, double observed) {
  char text[32];
  std::snprintf(text, sizeof text, "%+.1f%%", observed > 0 ? 100.0 * (generated - observed) / observed : 0.0);
  return text;
}

// Wet days and precipitation arrive as fractions and are printed in percent, so 0.0123 appears as
// 1.23%; PW/W and temperature keep their own units. A month of 0 means that no month was recorded
// for that residual and prints as a dash.
std::string residualLine(int iteration, const ResidualSummary& r) {
  char text[200];
  std::snprintf(text, sizeof text,
                "iteration %2d: largest residuals: wet days %.2f%% (%s), precipitation %.2f%% (%s), PW/W %.4f (%s), "
                "temperature %.3f C (%s)\n",
                iteration, 100.0 * r.wetDays, r.wetDaysMonth ? monthName(r.wetDaysMonth) : "-",
                100.0 * r.precipitation, r.precipitationMonth ? monthName(r.precipitationMonth) : "-", r.pww,
                r.pwwMonth ? monthName(r.pwwMonth) : "-", r.temperature,
                r.temperatureMonth ? monthName(r.temperatureMonth) : "-");
  return text;
}

// Sets the generated spell lengths beside the observed ones, each with its deviation: 5.25 days
// against 5.00 prints (+5.0%). The strings from percent() live until snprintf has returned, so
// passing their c_str() is valid.
std::string spellLine(const char* what, const SpellLengths& observed, const SpellLengths& generated) {
  char text[200];
  std::snprintf(text, sizeof text, "%-26s dry %.2f d, wet %.2f d; generated dry %.2f d (%s), wet %.2f d (%s)\n", what,
                observed.dry, observed.wet, generated.dry, percent(generated.dry, observed.dry).c_str(), generated.wet,
                percent(generated.wet, observed.wet).c_str());
  return text;
}

// Fewer years than this leave the observed statistics with sampling errors
// worth a warning: 20 years is the usual shortest base of a station's
// statistics (WMO climatological standard normals are 30).
constexpr double kShortRecordYears = 20.0;

// Writes to err only and changes nothing; init goes on with a short record. A record of exactly 20
// years gives no warning.
void warnShortRecord(const std::string& source, const ObservedSeries& series, int minimumValues, std::ostream& err) {
  const ObservedErrors e = observedStandardErrors(series, minimumValues);
  if (e.years >= kShortRecordYears) return;
  char text[200];
  std::snprintf(text, sizeof text, "%.1f years, fewer than %.0f", e.years, kShortRecordYears);
  err << "kova-stats: warning: " << source << ": the record covers " << text
      << ": the observed statistics the calibration matches carry these standard errors (from the yearly values):\n";
  for (int m = 1; m <= 12; ++m) {
    // Months run from 1 to 12 for monthName and from 0 to 11 in the array.
    const MonthError& me = e.months[static_cast<size_t>(m - 1)];
    if (me.years == 0) {
      err << "kova-stats: warning:   " << monthName(m) << ": no month with enough precipitation values\n";
      continue;
    }
    // One year has no spread from which to estimate an error. The other branch also reads
    // precipitationError on the strength of this test, so the two errors must be set or left out
    // together.
    if (!me.wetFractionError) {
      std::snprintf(text, sizeof text,
                    "kova-stats: warning:   %s: wet-day fraction %.3f, precipitation %.1f mm, from 1 year: no "
                    "standard error\n",
                    monthName(m), me.wetFraction, me.precipitation);
    } else {
      std::snprintf(text, sizeof text,
                    "kova-stats: warning:   %s: wet-day fraction %.3f +- %.3f, precipitation %.1f +- %.1f mm "
                    "(%d years)\n",
                    monthName(m), me.wetFraction, *me.wetFractionError, me.precipitation, *me.precipitationError,
                    me.years);
    }
    err << text;
  }
}

// Reads and summarises the observations, prepares the starting texts, adjusts them by simulation
// in a scratch directory, and writes DIR at the end. The strings statistics, stationModel and
// rainfallEntries carry the state: later stages replace them, and whatever they hold last is what
// lands in DIR.
int runInit(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  const InitOptions o = parseInit(arguments);
  checkDirectory(o);

  // From here on, series keeps the daily values, which the fits and standard errors need, while
  // observed holds the monthly statistics derived from them.
  ObservedSeries series = readObservedSeries(o.observed, o.series.format);
  reportSeries(series, out);
  MonthlySummary observed = summarizeMonthly(series, o.series.summary);
  out << formatObservedCounts(o.observed, observed);
  reportSummaryWarnings(o.observed, observed, err);
  // Has to come before formatWindFile and the copy into targets, both of which take over the
  // filled months.
  fillMissingWindWithWarning(o.observed, observed, err);
  warnShortRecord(o.observed, series, o.series.summary.minimumValues, err);

  SiteSetup setup;
  setup.stationName = *o.name;
  setup.runName = o.runName;
  setup.observedName = fs::path(o.observed).filename().string();
  setup.first = observed.first;
  setup.last = observed.last;
  setup.calibrated = o.calibrate;
  setup.latitude = *o.latitude;
  setup.longitude = *o.longitude;
  setup.elevation = *o.elevation;
  setup.years = *o.years;
  // Without --begin-year a record starting in 1961 gives a simulation that starts in 1961 as well.
  setup.beginYear = o.beginYear.value_or(observed.first.year);
  setup.generatorCycles = o.cycles;

  const fs::path target = targetPath(o.directory);
  std::error_code ec;
  // Must be determined before anything is created. It decides where the scratch directory lies and
  // whether the result arrives by a rename or file by file.
  const bool newDirectory = !fs::exists(target, ec);
  StagingDirectory staging(target, newDirectory);
  // The calibration doesn't adjust the wind, so this one text serves the simulations and the
  // finished directory.
  const std::string wind = formatWindFile(observed, *o.name);
  StatisticsFileOptions statisticsOptions;
  // The final text under --no-calibrate, written with the default options; the calibration
  // replaces it.
  std::string statistics = formatStatisticsFile(observed, *o.name);
  std::string stationModel;
  std::string rainfallEntries;  // the AMOUNTS and OCCURRENCE entries, after the fitted temperatures'
  std::optional<StationModelFit> fitted;
  std::optional<StationRainfallFit> rainfall;
  std::optional<StationOccurrenceFit> occurrence;
  // Under the fitted model the calibration aims at the observations shrunk
  // by their standard errors toward the annual cycle, and stops where every
  // residual is within its observed standard error; by default it aims at
  // the observations themselves.
  const StatisticErrors errors = observedErrors(series);
  // Without the fitted model these stay equal to the observations.
  MonthlySummary targets = observed;
  StatisticErrors allowance = errors;  // what the calibration's convergence test may leave
  if (o.fittedModel) {
    fitted = fitStationModel(series);
    const StationModelFit& fit = *fitted;
    stationModel = formatStationModelFile(fit, *o.name);
    out << "\nfitted station model: " << fit.years << " years;";
    for (const std::string& note : fit.notes) out << "\n  " << note;
    out << "\n  standard errors of the monthly mean Tmax on wet / dry days, C:";
    // Prints twelve pairs on one line, January first, with the wet-day error before the slash and
    // the dry-day error after it.
    for (size_t m = 0; m < 12; ++m) {
      char text[40];
      std::snprintf(text, sizeof text, " %.2f/%.2f", fit.tmaxWetMeanError[m], fit.tmaxDryMeanError[m]);
      out << text;
    }
    out << "\n\nobserved monthly statistics and their standard errors (from the spread of the yearly values):\n"
        << formatObservedErrors(observed, errors)
        << "the calibration aims at each field's twelve months shrunk toward its mean and first " << kHarmonics
        << " annual harmonics by these errors,\n"
        << "each at most " << kTranslationLimit << " of its error from the observation (limited translation), "
        << "and treats a residual within its observed standard error as met\n"
        << "(within the part of " << kTranslationLimit << " errors its target's move leaves)\n";
    targets = shrunkTargets(observed, errors, kHarmonics);
    // A target that has been moved off its observation has used up part of the permitted
    // deviation. The allowance is therefore worked out from the observation, the target and the
    // error together, and replaces the plain errors set above.
    allowance = calibrationAllowance(observed, targets, errors);
    rainfall = fitStationRainfall(series);
    occurrence = fitStationOccurrence(series);
    // The entries are kept apart from the temperature part because the calibration rewrites the
    // two separately; together they form the station model file. With --no-calibrate this
    // combination is final.
    rainfallEntries = formatRainfallEntries(*rainfall) + formatOccurrenceEntries(*occurrence);
    stationModel += rainfallEntries;
    out << formatRainfallFitReport(*rainfall) << formatOccurrenceFitReport(*occurrence);
  }

  if (o.calibrate) {
    // The site and wind files are written once and stay the same through all iterations. The
    // statistics file, named in files below, appears only when simulate first writes it.
    const fs::path at = staging.path();
    writeFileAtomically((at / kSiteFileName).string(), formatSiteFile(setup));
    writeFileAtomically((at / kWindFileName).string(), wind);
    const StationFiles files{(at / kSiteFileName).string(), (at / kStatisticsFileName).string(),
                             (at / kWindFileName).string()};
    // The calibrated file carries four decimals so that small adjustments aren't lost in rounding,
    // and its second header line names the observed period behind the statistics.
    statisticsOptions.decimals = 4;
    statisticsOptions.secondHeader = "CALIBRATED FROM OBSERVED " + isoDate(observed.first) + " TO " +
                                     isoDate(observed.last) + "; " +
                                     statistics_file::layoutTitle(StatisticsLayout::kWide) + "; WET DAY >= 0.1 MM";
    const int years = o.calibrationYears;
    // Used for every simulation below, including the spell comparisons and the low-frequency fit,
    // so that their results differ through the statistics and models and not through a change of
    // realization.
    const Realization calibrationRealization{o.calibrationRealization, StreamFamily::kPcg32};
    // Under a fitted model the calibration's temperatures go to the model
    // (calibratedModel); the statistics file keeps the observed ones.
    // The loop also adjusts the fitted amounts and occurrence order where
    // the rainfall targets miss; the file then carries its values.
    std::optional<RainfallCalibration> rainfallCalibration;
    if (fitted) {
      std::array<std::vector<RainfallAmounts>, 4> alternatives;
      // Collects by season the amounts of each candidate the rainfall fit considered, so that the
      // calibration can choose among them and not only adjust the fitted ones. rainfall and
      // occurrence are set whenever fitted is.
      for (size_t season = 0; season < 4; ++season)
        for (const AmountCandidate& c : rainfall->seasons[season].candidates) alternatives[season].push_back(c.amounts);
      rainfallCalibration.emplace(series, rainfall->model, occurrence->model, alternatives);
    }
    // Works on copies and replaces only the seasons' values, so the fits from the observations
    // stay as they were for the next call. The added remark appears only if the calibration moved
    // something.
    auto entriesOf = [&](const RainfallCalibration& c) {
      StationRainfallFit r = *rainfall;
      StationOccurrenceFit oc = *occurrence;
      r.model.seasons = c.amounts().seasons;
      oc.model.seasons = c.occurrence().seasons;
      return formatRainfallEntries(r) + formatOccurrenceEntries(oc) +
             (c.changed() ? "# the entries are calibrated: moved from the fit where an amount or spell target missed\n"
                          : "");
    };
    // Appends rainfallEntries as they stand at the moment of the call, so a caller that changes
    // the rainfall must refresh them first. Besides the scratch file it sets stationModel, and the
    // last call decides what DIR receives.
    auto writeModel = [&](const StationModel& model) {
      StationModelFit f = *fitted;
      f.model = model;
      stationModel = formatStationModelFile(f, *o.name) + rainfallEntries;
      writeFileAtomically(stationModelFileName(files.statistics), stationModel);
    };
    // One step of the calibration: writes the files for the statistics s, then runs the generator
    // on them. Under the fitted model the entries must be refreshed before writeModel, and both
    // files must be in place before simulateStation reads them.
    auto simulate = [&](const MonthlySummary& s) {
      if (fitted) {
        rainfallEntries = entriesOf(*rainfallCalibration);
        writeModel(calibratedModel(fitted->model, targets, s));
        // The temperatures of s have gone into the station model, so the statistics file gets
        // those of the targets instead; otherwise the adjustment would be applied twice.
        writeFileAtomically(files.statistics,
                            formatStatisticsFile(withObservedTemperatures(s, targets), *o.name, statisticsOptions));
      } else {
        writeFileAtomically(files.statistics, formatStatisticsFile(s, *o.name, statisticsOptions));
      }
      return simulateStation(files, years, calibrationRealization);
    };
    out << "\ncalibrating: " << years << " simulated years in every iteration, on realization "
        << calibrationRealization.number << " of the PCG32 streams\n";
    const auto start = std::chrono::steady_clock::now();
    CalibrationOptions calibration;
    if (fitted) {
      // Both are pointers to local variables, which have to live until calibrateStatistics
      // returns. The companion lets the loop adjust the rainfall along with the monthly
      // statistics.
      calibration.observedErrors = &allowance;
      calibration.companion = &*rainfallCalibration;
    }
    // Each iteration goes to the report at once. The timing line goes to err and only after the
    // first second, so a quick calibration prints no progress there.
    auto progress = [&](int iteration, const ResidualSummary& r) {
      out << residualLine(iteration, r) << std::flush;
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (seconds > 1.0) {
        char text[96];
        std::snprintf(text, sizeof text, "kova-stats: calibrating, iteration %d of at most %d, %.1f s\n", iteration,
                      calibration.maxIterations, seconds);
        err << text << std::flush;
      }
    };
    // simulate is called back from inside this loop, so the scratch files and rainfallEntries
    // change while it runs.
    CalibrationResult result = calibrateStatistics(targets, targets, simulate, calibration, progress);
    // Without averaging the loop stopped by itself. The first entry is the run before any
    // adjustment and isn't counted: four entries mean three iterations.
    if (!result.averaged) {
      out << "converged after " << result.iterations.size() - 1 << " iterations";
    } else {
      // The mean of the iterates is a new set of statistics with a simulation of its own, shown as
      // the iteration after the last: with a maximum of 12 it would be number 13.
      out << "the statistics are the mean of the last " << calibration.averagedIterations
          << " iterates (averaging out the sampling noise of the simulations), whose simulation gives\n"
          << residualLine(calibration.maxIterations + 1, result.final);
      if (result.converged) {
        out << "converged: every residual within its tolerance or within two standard errors of the simulation"
            << (fitted ? " or within its observed standard error" : "")
            << (result.unreachable.empty() ? "" : " (PW/W of the months below left aside)");
        if (result.metWithinObservedError > 0)
          out << "\n(" << result.metWithinObservedError
              << " residuals met only within their observed standard errors)";
      } else {
        out << "not converged: some residuals are larger than the simulation's sampling noise"
            << (fitted ? " and than the observations' standard errors" : "");
      }
      // Named in the report and again on err, so that the warning is still seen when the report is
      // redirected to a file. Missing convergence doesn't stop init; the statistics are written
      // all the same.
      for (const std::string& n : result.notConverged) {
        out << "\nnot converged: " << n;
        err << "kova-stats: warning: calibration not converged: " << n << "\n";
      }
      // A negative value means that no iteration came within the noise.
      if (result.firstWithinNoise >= 0)
        out << "\n(within the noise from iteration " << result.firstWithinNoise << " on)";
    }
    out
        << "\n\nbefore calibration (statistics taken straight from the observations"
        << (fitted ? "; obs: the calibration's targets" : "") << "):\n"
        << formatResidualTable(result.before) << "\nafter calibration:\n"
        << formatResidualTable(result.after);
    for (const std::string& u : result.unreachable) {
      out << "cannot be reached: " << u << "\n";
      err << "kova-stats: warning: calibration: " << u << "\n";
    }
    if (rainfallCalibration) {
      out << "\nrainfall targets by season (as compare measures them), before and after calibration:\n"
          << formatRainfallTargets(rainfallCalibration->first(), rainfallCalibration->last());
      // Read again after the loop, so that the entries hold the amounts and spell values the
      // calibration ended with.
      rainfallEntries = entriesOf(*rainfallCalibration);
    }
    // The mean length is the inverse of the chance that a spell ends: if a dry day follows a wet
    // one with probability 0.4, wet spells last 2.5 days on average.
    const SpellLengths observedSpells = meanSpellLengths(series);
    // Runs two more simulations, one with the targets and one with the result. The operands of <<
    // are evaluated from left to right since C++17, so the calibrated statistics come last and
    // their files are the ones that remain in the scratch directory.
    out << "\nmean spell lengths over the whole series, from the day-to-day transitions (1 / P(dry | wet),\n"
           "1 / P(wet | dry); pairs with a missing day skipped): observed from "
        << observedSpells.fromDry + observedSpells.fromWet << " pairs, " << observedSpells.drySpells
        << " dry and " << observedSpells.wetSpells << " wet spells seen to end\n"
        << spellLine("observed; before", observedSpells, meanSpellLengths(simulate(targets)))
        << spellLine("observed; after", observedSpells, meanSpellLengths(simulate(result.statistics)));
    // Replaces the text made from the raw observations. Under the fitted model it is replaced once
    // more below, with the targets' temperatures.
    statistics = formatStatisticsFile(result.statistics, *o.name, statisticsOptions);
    if (fitted) {
      const MonthlySummary kept = withObservedTemperatures(result.statistics, targets);
      statistics = formatStatisticsFile(kept, *o.name, statisticsOptions);
      // The adjusted temperatures would be lost with the file's kept ones, so they are carried
      // over into the model here, in the same way as in simulate.
      StationModel model = calibratedModel(fitted->model, targets, result.statistics);
      const YearToYearVariability variability = measureYearToYear(series);
      // Only complete years count, so a record with gaps may fall short although it spans enough
      // calendar years.
      if (variability.years >= kLowFrequencyYears) {
        // simulateModel rewrites only the station model, so the statistics file has to hold its
        // final content before the fit begins.
        writeFileAtomically(files.statistics, statistics);
        auto simulateModel = [&](const StationModel& m) {
          writeModel(m);
          return simulateStation(files, years, calibrationRealization);
        };
        out << "\nlow-frequency variability, fitted by simulation to what the daily model lacks ("
            << variability.years << " complete years):\n";
        // Each trial model passes through simulateModel, which also overwrites stationModel; the
        // model chosen in the end is written again below.
        const LowFrequencyFit lf = fitLowFrequency(model, variability, simulateModel);
        for (const std::string& line : lf.lines) out << "  " << line << "\n";
        model = lf.model;
      } else {
        const std::string warning = "low-frequency variability not fitted: the record has " +
                                    std::to_string(variability.years) + " complete years, it needs " +
                                    std::to_string(kLowFrequencyYears);
        out << "\n" << warning << "\n";
        err << "kova-stats: warning: " << warning << "\n";
      }
      // Needed in both cases: it sets stationModel to the final model, whether or not the
      // low-frequency part was fitted.
      writeModel(model);
    }
  } else if (fitted) {
    const std::string warning = "low-frequency variability not fitted: it is measured by simulation, which "
                                "--no-calibrate leaves out";
    out << "\n" << warning << "\n";
    err << "kova-stats: warning: " << warning << "\n";
  }

  // Collected only now, when both texts are final; setup, filled in before the calibration,
  // supplies the rest.
  std::vector<WorkingDirectoryFile> files = formatWorkingDirectory(setup, statistics, wind);
  // Built from the bare file name, since the directory is added when the file is written. The name
  // follows that of the statistics file, as in the scratch directory: STATION.STA.FIT.
  if (o.fittedModel) files.push_back({stationModelFileName(kStatisticsFileName), stationModel});
  if (newDirectory) {
    // Everything lands at once: the finished scratch directory becomes DIR.
    for (const WorkingDirectoryFile& f : files) writeFileAtomically((staging.path() / f.name).string(), f.content);
    // Fails if something that can't be replaced has appeared at DIR during the calibration. The
    // exception then leaves staging in charge, and its destructor removes the scratch directory.
    fs::rename(staging.path(), target, ec);
    if (ec) throw Stop(ExitStatus::kBadInput, o.directory + ": cannot create the directory (" + ec.message() + ")");
    // mkdtemp makes a directory that only its owner can enter. This widens it to the usual 0755,
    // so that others can read the station. A failure here is not treated as an error, since the
    // files are already in place.
    fs::permissions(target, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec, ec);
    // Must follow the successful rename, because the scratch path no longer names anything that
    // belongs to this object.
    staging.released();
  } else {
    // An existing directory can't be replaced as a whole, so the files go in one at a time; others
    // that are already there stay.
    for (const WorkingDirectoryFile& f : files) writeFileAtomically((target / f.name).string(), f.content);
  }
  out << "\nwrote " << o.directory << ":";
  for (const WorkingDirectoryFile& f : files) out << " " << f.name;
  if (o.members > 0) {
    out << "\n";
    // Comes after the files are in place, because it turns the run recorded in DIR's KOVARUN.DAT
    // into the members. It gets the run name set above, so that it finds exactly that record.
    writeEnsemble(o.directory, o.members, o.runName, o.family.value_or(kEnsembleFamily), out);
  }
  out << "\nrun it with: kova -C " << o.directory << "   (or: cd " << o.directory << " && kova)\n";
  return 0;
}

}  // namespace

const Subcommand kInitCommand = {"init", "a ready working directory from observations, calibrated", kInitUsage, true,
                                 runInit};

}  // namespace kova::stats
