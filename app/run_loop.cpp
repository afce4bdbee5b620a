#include "app/run_loop.h"

#include <memory>
#include <optional>

#include "app/day_reports.h"
#include "app/floating_point_mode.h"
#include "generator/daily_loop.h"
#include "generator/parameter_preparation.h"
#include "inputs/control_files.h"
#include "inputs/daily_weather_file.h"
#include "inputs/monthly_statistics.h"
#include "inputs/wind_file.h"
#include "records/calendar.h"
#include "reports/accumulators.h"
#include "reports/general_information.h"
#include "reports/preparation_report.h"
#include "reports/run_banner.h"
#include "reports/run_messages.h"
#include "reports/seed_report.h"
#include "reports/summary_table.h"

namespace kova {
namespace {

// The files the program holds open, one per role, and what carries from run
// to run.
struct Program {
  InputFile runControl;
  InputFile fileList;
  InputFile siteList, statisticsList, windList;
  InputFile site, dailyWeather, statistics, wind;
  RunOutputs outputs;

  RunRecord record;
  RunParameters run;
  RunBanner banner;
  std::optional<std::string> statisticsFileName;  // carried over when no new one is chosen
  std::optional<std::string> windFileName;
  ModelState state;
  Accumulators accumulators;
};

[[noreturn]] void stopWithoutFile(const Program& p, const char* role) {
  stopProgram("kova: run " + trimmedName(p.record.runName) + ": no " + role +
              " file chosen and no previous run's to use");
}

void chooseStatisticsFile(Program& p) {
  const StationParameters& s = p.state.station;
  if (p.record.statisticsNumber != 0) {
    std::optional<std::string> found = findByNumber(p.statisticsList, p.record.statisticsNumber);
    if (!found) stopStatisticsNotInList(p.record.statisticsNumber);
    p.statisticsFileName = found;
  } else if (std::optional<std::string> nearest = findNearest(p.statisticsList, s.latitude, s.longitude)) {
    p.statisticsFileName = nearest;
  }
  if (!p.statisticsFileName) stopWithoutFile(p, "monthly statistics");
}

void chooseWindFile(Program& p) {
  const StationParameters& s = p.state.station;
  if (p.record.windNumber == -1) {
    p.windList.rewind();
  } else if (p.record.windNumber != 0) {
    std::optional<std::string> found = findByNumber(p.windList, p.record.windNumber);
    if (!found) stopWindNotInList(p.record.windNumber, p.outputs.summary);
    p.windFileName = found;
  } else if (std::optional<std::string> nearest = findNearest(p.windList, s.latitude, s.longitude)) {
    p.windFileName = nearest;
  }
  if (!p.windFileName) stopWithoutFile(p, "monthly wind");
}

// Resets everything a run owns before any station input is read.
void resetRun(Program& p) {
  p.state.station = StationParameters();
  p.state.streams.resetSlots();
  p.state.streams.seedStreams();
}

void makeRun(Program& p) {
  ModelState& state = p.state;
  StationParameters& station = state.station;
  writeRunEcho(p.record);
  openRunOutputs(p.record, p.outputs);
  OutputFile& summary = p.outputs.summary;
  p.banner.clock = recordRunStart();
  resetRun(p);

  std::optional<std::string> siteFileName = findByNumber(p.siteList, p.record.siteNumber);
  if (!siteFileName) stopSiteNotInList(p.record.siteNumber);
  p.banner.siteFileName = *siteFileName;
  p.site.open(trimmedName(*siteFileName));
  readTitles(p.site, p.banner.titles);
  p.banner.write(summary, false);
  writeErrorReportHeader(p.outputs.errors, p.record.runName);
  readRunParameters(p.site, p.run);
  state.clock.leapFree = leapFreeOf(p.run.beginYear, p.run.ignoreLeapYears);
  writeGeneralInformationHeading(summary);
  readSiteCoordinates(p.site, station);

  int inputVariablesCode = p.run.inputVariablesCode;
  if (inputVariablesCode > 0) {
    p.dailyWeather.open(trimmedName(readDailyWeatherFileName(p.site)));
    seekStartDate(p.dailyWeather, p.run);
    inputVariablesCode = p.run.inputVariablesCode;
  }

  chooseStatisticsFile(p);
  p.banner.statisticsFileName = *p.statisticsFileName;
  p.statistics.open(trimmedName(*p.statisticsFileName));
  readMonthlyStatistics(p.statistics, station);
  writeGeneralInformationRun(summary, p.run, station);

  chooseWindFile(p);
  p.banner.windFileName = *p.windFileName;
  openWindFile(p.wind, trimmedName(*p.windFileName));

  const PreparationRecord prepared =
      prepareParameters(station, inputVariablesCode, state.clock.leapFree, state.streams, state.rainNormal);
  writePreparationCorrections(p.outputs.errors, prepared, station);
  writeWeatherData(summary, p.banner, prepared, station, p.run.years);
  readWindSpeeds(p.wind, station);
  writeWindSpeedRow(summary, station);
  readWindDirections(p.wind, station);
  prepareStreams(state.streams, state.rainNormal, state.residualNormal, p.run.generatorCycles);
  writeSeedReport(summary, state.streams, p.run.generatorCycles);
  p.accumulators.reset();
  DayReports reports(p.accumulators, p.outputs.daily, summary, p.banner, p.record.runName, station);
  MeasuredDayFile measured(p.dailyWeather, summary);
  runDailyLoop(state, p.run, inputVariablesCode > 0 ? &measured : nullptr, reports);
  writeMissingDays(p.outputs.errors);
  writeSummary(summary, summarizeRun(p.accumulators, state.clock.yearNumber), state.clock.yearNumber, p.banner);
}

// A run this process leaves to another: its record is read and its name
// right-adjusted as if it had been made (a later record may leave the name
// out), and the next run made does not continue these output files.
void passOverRun(Program& p) {
  p.record.runName = rightAdjusted(p.record.runName);
  p.outputs.summary.close();
  p.outputs.daily.close();
  p.outputs.errors.close();
}

}  // namespace

int runProgram(const RunFilter& makesRun) {
  setFloatingPointMode();
  auto program = std::make_unique<Program>();
  Program& p = *program;
  p.runControl.open(kRunControlFileName);
  p.fileList.open(kFileListFileName);
  ListFileNames lists = readListNames(p.fileList);
  p.siteList.open(lists.site);
  p.statisticsList.open(lists.statistics);
  p.windList.open(lists.wind);

  for (int runIndex = 0;; ++runIndex) {
    p.runControl.require(readRunRecord(p.runControl, p.record));
    if (p.record.siteNumber == 0) break;
    if (makesRun && !makesRun(runIndex)) {
      passOverRun(p);
      continue;
    }
    makeRun(p);
  }

  p.site.close();
  p.dailyWeather.close();
  p.outputs.summary.close();
  p.outputs.daily.close();
  p.outputs.errors.close();
  return 0;
}

}  // namespace kova
