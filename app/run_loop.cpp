#include "app/run_loop.h"

#include <cerrno>
#include <filesystem>
#include <map>
#include <tuple>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "app/day_reports.h"
#include "app/floating_point_mode.h"
#include "app/process_signals.h"
#include "formats/daily_extra_file.h"
#include "generator/correlation_repair.h"
#include "generator/daily_loop.h"
#include "generator/network_simulation.h"
#include "generator/parameter_preparation.h"
#include "generator/realizations.h"
#include "inputs/daily_weather_file.h"
#include "inputs/fixed_names.h"
#include "inputs/monthly_statistics.h"
#include "inputs/network_file.h"
#include "inputs/run_record.h"
#include "inputs/site_lines.h"
#include "inputs/station_lists.h"
#include "inputs/station_model_file.h"
#include "inputs/wind_file.h"
#include "records/calendar.h"
#include "reports/accumulators.h"
#include "reports/general_information.h"
#include "reports/preparation_report.h"
#include "reports/run_banner.h"
#include "reports/run_messages.h"
#include "reports/seed_report.h"
#include "reports/summary_table.h"
#include "textio/file_system.h"
#include "textio/stop.h"

namespace kova {
namespace {

// Runs shorter than this make their records and write their blocks on the
// program's own thread. Measured: 1000 years as runs of 12 years were 0.98
// of the threaded time on one thread, as runs of 15 years 1.05.
constexpr int kShortestRunForThreadYears = 14;

// The files the program holds open, one per role, and what carries from run
// to run.
struct Program {
  Program(FileSystem& f, const Console& c, const RunOptions& o) : files(f), console(c), options(o) {}

  FileSystem& files;
  Console console;
  InputFile runControl;
  InputFile fileList;
  InputFile siteList, statisticsList, windList;
  InputFile site, dailyWeather, statistics, wind, stationModel;
  RunOutputs outputs;
  RunOptions options;
  OutputFile dailyExtra;  // open while the run's outputs are, with options.dailyExtra

  RunRecord record;
  RunParameters run;
  RunBanner banner;
  std::optional<ListedName> statisticsFileName;  // carried over when no new one is chosen
  std::optional<ListedName> windFileName;
  ModelState state;
  Accumulators accumulators;
  Realization defaultRealization;  // of runs whose record names none
  Realization realization;         // of the run being made
  bool pauseBeforeEnd = false;  // a wind station missing from its list
  int consoleError = 0;         // the first failure to write standard output
};

// ---------------------------------------------------------------- console

// A console that cannot be written does not stop the runs: the files are
// what the runs are for. The failure is reported at the end (checkConsole).
void writeConsoleLine(Program& p, const std::string& line) {
  errno = 0;
  if ((std::fprintf(p.console.out, "%s\n", line.c_str()) < 0 || std::fflush(p.console.out) != 0) &&
      p.consoleError == 0)
    p.consoleError = errno != 0 ? errno : EIO;
}

void writeWarning(const Console& console, const std::string& message) { writeMessageLine(console, message); }

// ---------------------------------------------------------------- stops

NamedBy namedByList(const InputFile& list, const ListedName& entry, const char* role) {
  return {list.name(), entry.line, role};
}

[[noreturn]] void stopAtRunRecord(const Program& p, const std::string& what) {
  throw Stop::atLine(ExitStatus::kBadInput, p.runControl.name(), p.runControl.lineNumber(), what);
}

[[noreturn]] void stopWithoutFile(const Program& p, const char* role, const InputFile& list) {
  stopAtRunRecord(p, "run " + trimmedName(p.record.runName) + " chooses no " + role + " file: " + list.name() +
                         " yields no station, and no earlier run chose one");
}

// ---------------------------------------------------------------- outputs over inputs

// Outputs are put in place whole when their runs have ended, so a run may
// read what an earlier run wrote (its daily output as measured weather).
// Any other output over an input would replace a file some run reads, or
// read it as it is being written: a run's output over its own input, over a
// file an earlier run read, or over one a later run reads before it.
// Before any run starts, every run's inputs are found the way the run finds
// them (nothing is written) and every output is checked against them. The
// check keeps one entry per input file, whatever the number of runs.

// A file read as input: by whom first, and as what.
struct InputUse {
  std::string role;
  std::string name;
  int firstReader = 0;     // the first run that reads it, from 0
  std::string readerName;  // its run name
  bool everyRun = false;   // a control file or a list, read by every run
};

std::string normalizedPath(const std::string& name) {
  return std::filesystem::path(name).lexically_normal().generic_string();
}

class InputUses {
 public:
  explicit InputUses(FileSystem& files) : files_(files) {}

  void add(const char* role, const std::string& name, int reader, const std::string& readerName,
           bool everyRun = false) {
    const std::string key = normalizedPath(name);
    if (byName_.count(key) != 0) return;
    byName_.emplace(key, InputUse{role, name, reader, readerName, everyRun});
    if (std::optional<FileIdentity> identity = files_.identify(name)) byIdentity_.emplace(*identity, key);
  }

  // The input an output of this name would replace, or none.
  const InputUse* find(const std::string& name) const {
    auto it = byName_.find(normalizedPath(name));
    if (it != byName_.end()) return &it->second;
    if (std::optional<FileIdentity> identity = files_.identify(name)) {
      auto same = byIdentity_.find(*identity);
      if (same != byIdentity_.end()) return &byName_.at(same->second);
    }
    return nullptr;
  }

 private:
  struct IdentityOrder {
    bool operator()(const FileIdentity& a, const FileIdentity& b) const {
      return a.device != b.device ? a.device < b.device : a.inode < b.inode;
    }
  };
  FileSystem& files_;
  std::map<std::string, InputUse> byName_;
  std::map<FileIdentity, std::string, IdentityOrder> byIdentity_;
};

// What a run reads from its site file before it chooses its station files.
struct SiteInputs {
  bool readable = false;
  std::string site, measured;
  float latitude = 0.0f, longitude = 0.0f;
};

SiteInputs readSiteInputs(Program& p, int siteNumber) {
  SiteInputs s;
  try {
    std::optional<ListedName> siteName = findByNumber(p.siteList, siteNumber);
    if (!siteName) return s;
    s.site = trimmedName(siteName->name);
    InputFile site;
    site.open(s.site, p.files);
    SiteTitles titles;
    RunParameters run;
    StationParameters station;
    readTitles(site, titles);
    readRunParameters(site, run);
    readSiteCoordinates(site, station);
    if (run.inputVariablesCode > 0) s.measured = trimmedName(readDailyWeatherFileName(site).name);
    s.latitude = station.latitude;
    s.longitude = station.longitude;
    s.readable = true;
  } catch (const Stop&) {
  }
  return s;
}

// The runs' inputs, up to the first run that would stop on one of them (the
// run reports that itself, in its order) or the end of the runs. Returns
// the number of runs whose inputs were found.
int findInputUses(Program& p, InputFile& runs, InputUses& uses) {
  std::map<int, SiteInputs> sites;  // by site number
  // The station files chosen afresh, by list, pick and number (or site
  // number for the nearest): a long run control file reads each list once
  // per distinct choice, not once per run.
  std::map<std::tuple<int, int, int>, std::optional<ListedName>> chosen;
  auto choose = [&](int list, InputFile& file, StationPick pick, int number, int siteNumber, const SiteInputs& site,
                    const std::optional<ListedName>& previous) -> std::optional<ListedName> {
    if (pick == StationPick::kPrevious) return previous;
    const auto key = std::make_tuple(list, static_cast<int>(pick), pick == StationPick::kNearest ? siteNumber : number);
    auto it = chosen.find(key);
    if (it == chosen.end())
      it = chosen.emplace(key, chooseStationFile(file, pick, number, site.latitude, site.longitude, std::nullopt)).first;
    return it->second ? it->second : pick == StationPick::kNearest ? previous : std::nullopt;
  };
  std::optional<ListedName> statistics, wind;
  RunRecord record;
  int found = 0;
  try {
    for (int run = 0;; ++run) {
      if (!readRunRecord(runs, record).ok() || record.siteNumber == 0) break;
      auto known = sites.find(record.siteNumber);
      if (known == sites.end()) known = sites.emplace(record.siteNumber, readSiteInputs(p, record.siteNumber)).first;
      const SiteInputs& site = known->second;
      if (!site.readable) break;
      const std::string reader = trimmedName(record.runName);
      uses.add("site file", site.site, run, reader);
      if (!site.measured.empty()) uses.add("measured daily weather file", site.measured, run, reader);
      statistics = choose(0, p.statisticsList, statisticsPick(record.statisticsNumber), record.statisticsNumber,
                          record.siteNumber, site, statistics);
      if (!statistics) break;
      uses.add("monthly statistics file", trimmedName(statistics->name), run, reader);
      const std::string model = stationModelFileName(trimmedName(statistics->name));
      if (p.files.identify(model)) uses.add("station model file", model, run, reader);
      wind = choose(1, p.windList, windPick(record.windNumber), record.windNumber, record.siteNumber, site, wind);
      if (!wind) break;
      uses.add("monthly wind file", trimmedName(wind->name), run, reader);
      found = run + 1;
    }
  } catch (const Stop&) {
    // A record or list that cannot be read: the runs stop there.
  }
  p.siteList.rewind();
  p.statisticsList.rewind();
  p.windList.rewind();
  return found;
}

void refuseOutputsOverInputs(Program& p) {
  InputUses uses(p.files);
  const std::pair<const InputFile*, const char*> held[] = {{&p.runControl, "run control file"},
                                                           {&p.fileList, "file-list file"},
                                                           {&p.siteList, "site list"},
                                                           {&p.statisticsList, "statistics list"},
                                                           {&p.windList, "wind list"}};
  for (const auto& [file, role] : held) uses.add(role, file->name(), 0, "", true);
  InputFile runs;
  runs.open(kRunControlFileName, p.files);
  const int count = findInputUses(p, runs, uses);

  runs.rewind();
  RunRecord record;
  for (int run = 0; run < count; ++run) {
    runs.require(readRunRecord(runs, record));
    RunOutputNames names = runOutputNames(record.runName);
    const std::string extra = p.options.dailyExtra ? dailyExtraFileName(record.runName) : std::string();
    const std::pair<const std::string*, const char*> outputs[] = {{&names.summary, "summary report"},
                                                                  {&names.daily, "daily output"},
                                                                  {&names.errors, "error report"},
                                                                  {&extra, "daily extra output"}};
    for (const auto& [name, role] : outputs) {
      if (name->empty()) continue;
      const InputUse* input = uses.find(*name);
      if (input == nullptr || run < input->firstReader) continue;
      const std::string writer = trimmedName(record.runName);
      if (input->everyRun || run == input->firstReader)
        throw Stop::inFile(ExitStatus::kBadInput, *name,
                           std::string("the ") + role + " of run " + writer + " is also its " + input->role + " " +
                               input->name + "; not replaced");
      throw Stop::inFile(ExitStatus::kBadInput, *name,
                         std::string("the ") + role + " of run " + writer + " (record " + std::to_string(run + 1) +
                             ") would replace the " + input->role + " " + input->name + " that run " +
                             input->readerName + " (record " + std::to_string(input->firstReader + 1) +
                             ") reads; no run was made");
    }
  }
}

// ---------------------------------------------------------------- one run

void chooseStatisticsFile(Program& p) {
  const StationParameters& s = p.state.station;
  const StationPick pick = statisticsPick(p.record.statisticsNumber);
  std::optional<ListedName> chosen = chooseStationFile(p.statisticsList, pick, p.record.statisticsNumber, s.latitude,
                                                       s.longitude, p.statisticsFileName);
  if (!chosen && pick == StationPick::kByNumber) {
    writeConsoleLine(p, statisticsNotInListLine(p.record.statisticsNumber));
    stopAtRunRecord(p, "monthly statistics station " + std::to_string(p.record.statisticsNumber) +
                           " is not in the statistics list " + p.statisticsList.name());
  }
  p.statisticsFileName = chosen;
  if (!p.statisticsFileName) stopWithoutFile(p, "monthly statistics", p.statisticsList);
}

void chooseWindFile(Program& p) {
  const StationParameters& s = p.state.station;
  const StationPick pick = windPick(p.record.windNumber);
  std::optional<ListedName> chosen =
      chooseStationFile(p.windList, pick, p.record.windNumber, s.latitude, s.longitude, p.windFileName);
  if (!chosen && pick == StationPick::kByNumber) {
    writeWindNotInList(p.outputs.summary, p.record.windNumber);
    p.pauseBeforeEnd = true;
    stopAtRunRecord(p, "wind station " + std::to_string(p.record.windNumber) + " is not in the wind list " +
                           p.windList.name() + " (WIND NO = " + std::to_string(p.record.windNumber) +
                           " NOT IN MO WIND LIST FILE)");
  }
  p.windFileName = chosen;
  if (!p.windFileName) stopWithoutFile(p, "monthly wind", p.windList);
}

// The run's realization, from its record or the program's default; one the
// streams cannot carry stops the run before anything is simulated.
void chooseRealization(Program& p) {
  p.realization = p.record.realization.value_or(p.defaultRealization);
  const char* source = p.record.realization ? "" : " (the default realization)";
  if (std::string problem = realizationProblem(p.realization, p.run.years); !problem.empty())
    stopAtRunRecord(p, "run " + trimmedName(p.record.runName) + ": " + problem + source);
  if (p.realization.number > 0 && p.run.generatorCycles > 0)
    stopAtRunRecord(p, "run " + trimmedName(p.record.runName) + " names realization " +
                           std::to_string(p.realization.number) + source + ", and its site file " + p.site.name() +
                           " asks for " + std::to_string(p.run.generatorCycles) +
                           " generator cycles: a realization replaces the cycles, give one or the other");
}

// The opt-in fitted model: a station model file beside the statistics file.
// Its repairs of inconsistent correlations are shown as warnings.
void readStationModelIfAny(Program& p) {
  const std::string name = stationModelFileName(trimmedName(p.statisticsFileName->name));
  if (!p.files.identify(name)) return;
  p.stationModel.open(name, p.files);
  p.state.station.model = readStationModel(p.stationModel);
  for (const StationModelNotes::Repair& repair : correlationRepairs(*p.state.station.model))
    writeWarning(p.console, Stop::atLine(ExitStatus::kSuccess, name, static_cast<int>(repair.line), repair.what).message());
  p.stationModel.close();
}

// Resets everything a run owns before any station input is read.
void resetRun(Program& p) {
  p.state.station = StationParameters();
  p.state.streams.resetSlots();
  p.state.streams.seedStreams();
}

// The outputs of the runs that wrote them, put in place together once the
// last of those runs has ended: all three are complete before any is renamed.
void putOutputsInPlace(Program& p) {
  p.outputs.summary.finish();
  p.outputs.daily.finish();
  p.outputs.errors.finish();
  if (p.dailyExtra.isOpen()) p.dailyExtra.finish();
  p.outputs.summary.commit();
  p.outputs.daily.commit();
  p.outputs.errors.commit();
  p.dailyExtra.commit();
}

// A run up to its first day: outputs open, inputs read, parameters and
// streams prepared, the reports before the days written.
void prepareRun(Program& p) {
  ModelState& state = p.state;
  StationParameters& station = state.station;
  writeConsoleLine(p, runEchoLine(p.record));
  const bool continues = continuesOutputs(p.record, p.outputs);
  if (!continues) putOutputsInPlace(p);
  openRunOutputs(p.record, p.outputs, p.files);
  if (p.options.dailyExtra && !continues) p.dailyExtra.openWhole(dailyExtraFileName(p.record.runName), p.files);
  OutputFile& summary = p.outputs.summary;
  p.banner.clock = recordRunStart();
  resetRun(p);

  std::optional<ListedName> siteFileName = findByNumber(p.siteList, p.record.siteNumber);
  if (!siteFileName) {
    writeConsoleLine(p, siteNotInListLine(p.record.siteNumber));
    stopAtRunRecord(p, "site " + std::to_string(p.record.siteNumber) + " is not in the site list " +
                           p.siteList.name());
  }
  p.banner.siteFileName = siteFileName->name;
  p.site.open(trimmedName(siteFileName->name), p.files, namedByList(p.siteList, *siteFileName, "site file"));
  readTitles(p.site, p.banner.titles);
  p.banner.write(summary, false);
  writeErrorReportHeader(p.outputs.errors, p.record.runName);
  readRunParameters(p.site, p.run);
  chooseRealization(p);
  // A run this short hands its records over only once or twice, and the
  // thread's wake-ups cost more than the overlap gains (docs/performance.md).
  p.files.backgroundWriter().suspend(p.run.years < kShortestRunForThreadYears);
  state.clock.leapFree = leapFreeOf(p.run.beginYear, p.run.ignoreLeapYears);
  writeGeneralInformationHeading(summary);
  readSiteCoordinates(p.site, station);

  int inputVariablesCode = p.run.inputVariablesCode;
  if (inputVariablesCode > 0) {
    ListedName measured = readDailyWeatherFileName(p.site);
    p.dailyWeather.open(trimmedName(measured.name), p.files,
                        {p.site.name(), measured.line, "measured daily weather file"});
    p.dailyWeather.setWarningSink([&console = p.console](const std::string& m) { writeWarning(console, m); });
    if (!seekStartDate(p.dailyWeather, p.run)) {
      std::fflush(p.console.out);
      std::fprintf(p.console.err, "%s\n", startDateBeyondFileLine().c_str());
      std::fflush(p.console.err);
    }
    inputVariablesCode = p.run.inputVariablesCode;
  }

  chooseStatisticsFile(p);
  p.banner.statisticsFileName = p.statisticsFileName->name;
  p.statistics.open(trimmedName(p.statisticsFileName->name), p.files,
                    namedByList(p.statisticsList, *p.statisticsFileName, "monthly statistics file"));
  readMonthlyStatistics(p.statistics, station);
  readStationModelIfAny(p);
  writeGeneralInformationRun(summary, p.run, station);

  chooseWindFile(p);
  p.banner.windFileName = p.windFileName->name;
  openWindFile(p.wind, trimmedName(p.windFileName->name), p.files,
               namedByList(p.windList, *p.windFileName, "monthly wind file"));

  const PreparationRecord prepared =
      prepareParameters(station, inputVariablesCode, state.clock.leapFree, state.streams, state.rainNormal);
  writePreparationCorrections(p.outputs.errors, prepared, station);
  writeWeatherData(summary, p.banner, prepared, station, p.run.years);
  readWindSpeeds(p.wind, station);
  writeWindSpeedRow(summary, station);
  readWindDirections(p.wind, station);
  prepareStreams(state.streams, state.rainNormal, state.residualNormal, p.run.generatorCycles, p.realization);
  writeSeedReport(summary, state.streams, p.run.generatorCycles, p.realization);
  p.accumulators.reset();
}

DayReports dayReportsOf(Program& p) {
  return DayReports(p.accumulators, p.outputs.daily, p.outputs.summary, p.banner, p.record.runName, p.state.station,
                    p.dailyExtra.isOpen() ? &p.dailyExtra : nullptr);
}

// A run after its last day: the closing lines and tables.
void endRun(Program& p) {
  writeMissingDays(p.outputs.errors);
  writeSummary(p.outputs.summary, summarizeRun(p.accumulators, p.state.clock.yearNumber), p.state.clock.yearNumber,
               p.banner);
  // A later run may read what this one wrote (its daily output as measured
  // weather): the next run of other names puts these files in place before
  // it reads anything.
}

void makeRun(Program& p) {
  prepareRun(p);
  DayReports reports = dayReportsOf(p);
  MeasuredDayFile measured(p.dailyWeather, p.outputs.summary);
  runDailyLoop(p.state, p.run, p.run.inputVariablesCode > 0 ? &measured : nullptr, reports);
  reports.finish();
  endRun(p);
}

// A run this process leaves to another: its record is read and its name
// right-adjusted as if it had been made (a later record may leave the name
// out), and the next run made does not continue these output files.
void passOverRun(Program& p) {
  p.record.runName = rightAdjusted(p.record.runName);
  putOutputsInPlace(p);
}

void openLists(Program& p) {
  p.runControl.open(kRunControlFileName, p.files);
  p.fileList.open(kFileListFileName, p.files);
  ListFileNames lists = readListNames(p.fileList);
  p.siteList.open(trimmedName(lists.site.name), p.files, {p.fileList.name(), lists.site.line, "site list"});
  p.statisticsList.open(trimmedName(lists.statistics.name), p.files,
                        {p.fileList.name(), lists.statistics.line, "statistics list"});
  p.windList.open(trimmedName(lists.wind.name), p.files, {p.fileList.name(), lists.wind.line, "wind list"});
}

void runAll(Program& p, const RunFilter& makesRun) {
  openLists(p);
  refuseOutputsOverInputs(p);

  for (int runIndex = 0;; ++runIndex) {
    // The runs made so far have ended: a stop here (a signal, a record that
    // cannot be read) keeps their outputs.
    if (pendingInterruption() != 0) {
      putOutputsInPlace(p);
      stopIfInterrupted();
    }
    try {
      p.runControl.require(readRunRecord(p.runControl, p.record));
    } catch (const Stop&) {
      putOutputsInPlace(p);
      throw;
    }
    if (p.record.siteNumber == 0) break;
    if (makesRun && !makesRun(runIndex)) {
      passOverRun(p);
      continue;
    }
    makeRun(p);
  }

  p.site.close();
  p.dailyWeather.close();
  putOutputsInPlace(p);
}

// Whatever stopped the program: the outputs of the runs not ended are
// removed (their names keep what they held), then the one message line and,
// after a missing wind station, the pause.
int endAfterStop(Program* p, const Console& console, ExitStatus status, const std::string& message) {
  if (p != nullptr) {
    // The first failure is the one reported; an output that fails while it
    // is being abandoned here is not reported again.
    p->outputs.summary.abandon();
    p->outputs.daily.abandon();
    p->outputs.errors.abandon();
    p->dailyExtra.abandon();
  }
  writeWarning(console, message);
  if (p != nullptr && p->pauseBeforeEnd) pauseForEnter(console);
  return static_cast<int>(status);
}

// The console lines must have reached standard output too.
void checkConsole(const Program& p) {
  errno = 0;
  int error = p.consoleError;
  if (error == 0 && (std::fflush(p.console.out) != 0 || std::ferror(p.console.out))) error = errno != 0 ? errno : EIO;
  if (error != 0) throw Stop::inFile(ExitStatus::kSystemFailure, "standard output", "cannot write: " + systemReason(error));
}

// ---------------------------------------------------------------- networks

// The network's matrices repaired where they do not factor, each matrix
// once (a heading may serve several months), with a warning naming it.
void repairNetworkMatrices(NetworkDescription& network, const std::string& fileName, const Console& console) {
  for (int v = 0; v < kSharedVariables; ++v) {
    long repairedLine = 0;
    CorrelationMatrix repairedMatrix;
    for (int month = 1; month <= 12; ++month) {
      NetworkDescription::MonthMatrix& m = network.of(static_cast<SharedVariable>(v), month);
      if (m.line == repairedLine) {
        m.matrix = repairedMatrix;
        continue;
      }
      const CorrelationRepair repair = repairCorrelation(m.matrix);
      if (!repair.repaired) continue;
      repairedLine = m.line;
      repairedMatrix = m.matrix;
      char figures[96];
      std::snprintf(figures, sizeof figures, "smallest eigenvalue %.4g; largest change %.4f", repair.smallestEigenvalue,
                    repair.largestChange);
      writeWarning(console, Stop::atLine(ExitStatus::kSuccess, fileName, static_cast<int>(m.line),
                                         std::string("the ") + sharedVariableName(static_cast<SharedVariable>(v)) +
                                             " matrix is not positive definite (" + figures +
                                             "): replaced by the nearest correlation matrix")
                                .message());
    }
  }
}

// A network's run: the station's own program, its position in the
// network, its reports.
struct NetworkRun {
  std::unique_ptr<Program> program;
  size_t station = 0;  // in the network's order
  std::unique_ptr<DayReports> reports;
};

// The runs of the run control file, each matched to its network station.
// Every run must be a station and every station a run; a run continuing
// another's outputs cannot be one (each station keeps outputs of its own).
std::vector<NetworkRun> matchNetworkRuns(Program& scan, const NetworkDescription& network, const std::string& fileName) {
  std::vector<NetworkRun> runs;
  std::vector<long> recordLine(network.stations.size(), 0);
  for (;;) {
    scan.runControl.require(readRunRecord(scan.runControl, scan.record));
    if (scan.record.siteNumber == 0) break;
    const std::string name = trimmedName(scan.record.runName);
    size_t k = 0;
    while (k < network.stations.size() && network.stations[k].runName != name) ++k;
    if (k == network.stations.size())
      stopAtRunRecord(scan, "run " + name + " is not a station of the network " + fileName);
    if (recordLine[k] != 0)
      stopAtRunRecord(scan, "run " + name + " is made already, by the record of line " + std::to_string(recordLine[k]) +
                                ": each station of a network needs outputs of its own");
    recordLine[k] = scan.runControl.lineNumber();
    runs.push_back({std::make_unique<Program>(scan.files, scan.console, scan.options), k, nullptr});
  }
  for (size_t k = 0; k < network.stations.size(); ++k)
    if (recordLine[k] == 0)
      throw Stop::atLine(ExitStatus::kBadInput, fileName, static_cast<int>(network.stations[k].line),
                         "station " + network.stations[k].runName + " is no run of " + scan.runControl.name());
  return runs;
}

// Prepares the run of record `index` on its own program, as the run loop
// would reach it; station k of network realization r takes realization
// r N + k + 1 (docs/network.md). Its inputs are closed again, so that a
// network holds only its outputs open, three (four with the daily extra
// output) per station.
void prepareNetworkRun(NetworkRun& run, int index, size_t stations, const Realization& networkRealization) {
  Program& p = *run.program;
  openLists(p);
  for (int k = 0; k <= index; ++k) p.runControl.require(readRunRecord(p.runControl, p.record));
  p.record.realization = Realization{
      static_cast<std::int32_t>(static_cast<std::int64_t>(networkRealization.number) * static_cast<std::int64_t>(stations) +
                                static_cast<std::int64_t>(run.station) + 1),
      networkRealization.family};
  prepareRun(p);
  if (p.run.inputVariablesCode > 0)
    stopAtRunRecord(p, "run " + trimmedName(p.record.runName) + " takes measured weather (its site file " +
                           p.site.name() + "): a network's stations generate every day");
  for (InputFile* file : {&p.runControl, &p.fileList, &p.siteList, &p.statisticsList, &p.windList, &p.site,
                          &p.dailyWeather, &p.statistics, &p.wind, &p.stationModel})
    file->close();
}

// The network realization: the one the runs' records name (all alike), or
// the program's default.
Realization networkRealizationOf(Program& scan, const Realization& defaultRealization) {
  std::optional<Realization> named;
  scan.runControl.rewind();
  for (;;) {
    scan.runControl.require(readRunRecord(scan.runControl, scan.record));
    if (scan.record.siteNumber == 0) break;
    if (!scan.record.realization) continue;
    if (named && !(*named == *scan.record.realization))
      stopAtRunRecord(scan, "run " + trimmedName(scan.record.runName) +
                                " names another realization than the runs before it: a realization applies to the "
                                "whole network");
    named = scan.record.realization;
  }
  scan.runControl.rewind();
  scan.record = RunRecord();
  return named.value_or(defaultRealization);
}

void runNetworkOf(Program& scan, const std::string& fileName, std::vector<NetworkRun>& runs,
                  const Realization& defaultRealization) {
  InputFile file;
  file.open(fileName, scan.files);
  NetworkDescription network = readNetwork(file);
  file.close();
  repairNetworkMatrices(network, fileName, scan.console);
  openLists(scan);
  refuseOutputsOverInputs(scan);
  const Realization realization = networkRealizationOf(scan, defaultRealization);
  runs = matchNetworkRuns(scan, network, fileName);
  for (InputFile* f : {&scan.runControl, &scan.fileList, &scan.siteList, &scan.statisticsList, &scan.windList})
    f->close();

  std::vector<NetworkStation> stations(network.stations.size());
  for (size_t index = 0; index < runs.size(); ++index) {
    NetworkRun& run = runs[index];
    prepareNetworkRun(run, static_cast<int>(index), network.stations.size(), realization);
    Program& p = *run.program;
    run.reports = std::make_unique<DayReports>(p.accumulators, p.outputs.daily, p.outputs.summary, p.banner,
                                               p.record.runName, p.state.station,
                                               p.dailyExtra.isOpen() ? &p.dailyExtra : nullptr);
    stations[run.station] = {&p.state, &p.run, run.reports.get()};
  }
  if (std::string problem = networkCalendarProblem(stations); !problem.empty())
    throw Stop::inFile(ExitStatus::kBadInput, fileName, problem + ": the stations of a network simulate the same days");
  NetworkField field(network, realization);
  runNetwork(field, stations);
  for (NetworkRun& run : runs) {
    run.reports->finish();
    endRun(*run.program);
  }
  // Every station's outputs are complete before any is put in place.
  for (NetworkRun& run : runs) {
    Program& p = *run.program;
    p.outputs.summary.finish();
    p.outputs.daily.finish();
    p.outputs.errors.finish();
    if (p.dailyExtra.isOpen()) p.dailyExtra.finish();
  }
  for (NetworkRun& run : runs) {
    putOutputsInPlace(*run.program);
    if (run.program->consoleError != 0 && scan.consoleError == 0) scan.consoleError = run.program->consoleError;
  }
}

}  // namespace

int runNetworkProgram(FileSystem& files, const Console& console, const std::string& networkFileName,
                      const Realization& defaultRealization, const RunOptions& options) {
  setFloatingPointMode();
  std::unique_ptr<Program> scan;
  std::vector<NetworkRun> runs;
  // A network is one run of all its stations: whichever station the stop
  // came from, every station's temporaries go and the files of all their
  // names keep what they held. A station that stopped on a missing wind
  // station makes the program pause, as a single run does.
  auto end = [&](ExitStatus status, const std::string& message) {
    for (NetworkRun& run : runs) {
      run.program->outputs.summary.abandon();
      run.program->outputs.daily.abandon();
      run.program->outputs.errors.abandon();
      run.program->dailyExtra.abandon();
      if (scan && run.program->pauseBeforeEnd) scan->pauseBeforeEnd = true;
    }
    return endAfterStop(scan.get(), console, status, message);
  };
  try {
    scan = std::make_unique<Program>(files, console, options);
    runNetworkOf(*scan, networkFileName, runs, defaultRealization);
    checkConsole(*scan);
    return static_cast<int>(ExitStatus::kSuccess);
  } catch (const Stop& stop) {
    return end(stop.status(), stop.message());
  } catch (const std::bad_alloc&) {
    return end(ExitStatus::kSystemFailure, "out of memory");
  } catch (const std::exception& e) {
    return end(ExitStatus::kSystemFailure, e.what());
  }
}

int runProgram(const RunFilter& makesRun, const Realization& defaultRealization, const RunOptions& options) {
  return runProgram(diskFileSystem(), Console{}, makesRun, defaultRealization, options);
}

int runProgram(FileSystem& files, const Console& console, const RunFilter& makesRun,
               const Realization& defaultRealization, const RunOptions& options) {
  setFloatingPointMode();
  std::unique_ptr<Program> program;
  try {
    program = std::make_unique<Program>(files, console, options);
    program->defaultRealization = defaultRealization;
    runAll(*program, makesRun);
    checkConsole(*program);
    return static_cast<int>(ExitStatus::kSuccess);
  } catch (const Stop& stop) {
    return endAfterStop(program.get(), console, stop.status(), stop.message());
  } catch (const std::bad_alloc&) {
    return endAfterStop(program.get(), console, ExitStatus::kSystemFailure, "out of memory");
  } catch (const std::exception& e) {
    return endAfterStop(program.get(), console, ExitStatus::kSystemFailure, e.what());
  }
}

}  // namespace kova
