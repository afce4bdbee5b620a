/*
 * Turns the control files, station lists and site file into the values a run starts from. The file
 * list names the station lists, a run record gives the numbers to look up in them, and the site
 * file supplies the run's dates, coordinates and measured weather file. The four site readers each
 * take the next records of the file, so they must be called in line order: titles, run parameters,
 * coordinates, daily weather file name.
 */
#include "inputs/control_files.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "textio/layout.h"
#include "textio/list_reader.h"

namespace kova {

// A field of nothing but blanks gives an empty string; without that test substr would start at
// npos and throw. Tabs are kept, since the blank alone counts as padding.
std::string trimmedName(const std::string& field) {
  size_t first = field.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  size_t last = field.find_last_not_of(' ');
  return field.substr(first, last - first + 1);
}

ListFileNames readListNames(InputFile& fileList) {
  static const Layout kListName("(10X,A20)");
  std::string names[3];
  for (std::string& name : names) fileList.require(kListName.read(fileList, FieldTarget(name, kFileNameLength)));
  return {trimmedName(names[0]), trimmedName(names[1]), trimmedName(names[2])};
}

ReadResult readRunRecord(InputFile& runControl, RunRecord& record) {
  ListReader reader(runControl);
  return reader.read(FieldTarget(record.runName, kRunNameLength), record.siteNumber, record.statisticsNumber,
                     record.windNumber);
}

std::string runEchoLine(const RunRecord& record) {
  static const Layout kEcho("(1X,A5,4X,A20)");
  std::string line = kEcho.formatValues("ASTN", record.runName);
  line.resize(line.size() - 2);  // without CR LF
  return line;
}

void writeRunEcho(const RunRecord& record) {
  std::printf("%s\n", runEchoLine(record).c_str());
  std::fflush(stdout);
}

// The length is kept, so a 20-character field stays one: "RUN1" and 16 blanks become 16 blanks and
// "RUN1". An all-blank name comes back unchanged.
std::string rightAdjusted(const std::string& runName) {
  size_t last = runName.find_last_not_of(' ');
  size_t used = last == std::string::npos ? 0 : last + 1;
  return std::string(runName.size() - used, ' ') + runName.substr(0, used);
}

void openRunOutputs(RunRecord& record, RunOutputs& outputs) {
  std::string adjusted = rightAdjusted(record.runName);
  std::string base = trimmedName(adjusted);
  std::string summaryName = base + ".OUT";
  // The summary's name stands for all three files, because they are opened together from the same
  // base.
  if (!(outputs.summary.isOpen() && outputs.summary.name() == summaryName)) {
    outputs.summary.open(summaryName);
    outputs.daily.open(base + ".DLY");
    outputs.errors.open(base + ".ERR");
  }
  record.runName = adjusted;
}

std::optional<std::string> findByNumber(InputFile& list, int number) {
  ListReader reader(list);
  for (;;) {
    // Fresh variables for each entry, so that a value left out of one entry cannot carry over from
    // the entry before and give a false match.
    std::int32_t entryNumber = 0;
    std::string fileName(kFileNameLength, ' ');
    if (!reader.read(entryNumber, FieldTarget(fileName, kFileNameLength)).ok()) {
      list.rewind();
      return std::nullopt;
    }
    if (entryNumber == number) {
      list.rewind();
      return fileName;
    }
  }
}

std::optional<std::string> findNearest(InputFile& list, float latitude, float longitude) {
  ListReader reader(list);
  float best = kNoStationDistance;
  std::optional<std::string> chosen;
  for (;;) {
    std::int32_t entryNumber = 0;
    std::string fileName(kFileNameLength, ' ');
    float entryLatitude = 0.0f;
    float entryLongitude = 0.0f;
    if (!reader.read(entryNumber, FieldTarget(fileName, kFileNameLength), entryLatitude, entryLongitude).ok()) {
      list.rewind();
      return chosen;
    }
    float dLat = entryLatitude - latitude;
    float dLon = entryLongitude - longitude;
    float d = dLat * dLat + dLon * dLon;
    // The squared difference in degrees ranks entries as its root would, so no root is taken. For
    // 4, 1 and 1 the second entry replaces the first, and the third replaces the second.
    if (d <= best) {
      chosen = fileName;
      best = d;
    }
  }
}

void stopSiteNotInList(int siteNumber) {
  std::printf("%s\n", freeFormLineOf("SITE NO = ", siteNumber, " NOT IN SITE LIST FILE").c_str());
  std::exit(0);
}

void stopStatisticsNotInList(int statisticsNumber) {
  std::printf("%s\n", freeFormLineOf("WPM1 NO = ", statisticsNumber, " NOT IN WPM1 LIST FILE").c_str());
  std::exit(0);
}

void pauseForEnter() {
  std::printf(" Press Enter to end the program.\n");
  std::fflush(stdout);
  std::string line;
  std::getline(std::cin, line);  // any line, or the end of standard input, ends the pause
}

void stopWindNotInList(int windNumber, OutputFile& summary) {
  static const Layout kLine(R"((T10,A,I8,A))");
  kLine.write(summary, "WIND NO = ", windNumber, "NOT IN MO WIND LIST FILE");
  summary.close();  // on disk before the pause
  pauseForEnter();
  std::exit(0);
}

void readTitles(InputFile& site, SiteTitles& titles) {
  static const Layout kTitle("(A80)");
  for (std::string& title : titles) site.require(kTitle.read(site, FieldTarget(title, kTitleLength)));
}

void readRunParameters(InputFile& site, RunParameters& run) {
  static const Layout kRunParameters("(20I4)");
  site.require(kRunParameters.read(site, run.years, run.beginYear, run.beginMonth, run.beginDay, run.unused,
                                   run.inputVariablesCode, run.generatorCycles, run.ignoreLeapYears));
  // The start month indexes the calendar tables.
  if (run.beginMonth < 1 || run.beginMonth > 12)
    site.stopAtLine(site.lineNumber(), "beginning month " + std::to_string(run.beginMonth) + " is not a month 1-12");
  // Packs the date as year, month, day: 5 March 1990 becomes 19900305. Comparing two codes as
  // integers then compares the dates, which seekStartDate relies on.
  run.startDateCode = run.beginYear * 10000 + run.beginMonth * 100 + run.beginDay;
}

void readSiteCoordinates(InputFile& site, StationParameters& s) {
  static const Layout kCoordinates("(10F8.2)");
  site.require(kCoordinates.read(site, s.latitude, s.longitude, s.alphaAdjustment, s.elevation, s.p5mxYears, s.BTA,
                                 s.EXPK, s.windPower));
}

std::string readDailyWeatherFileName(InputFile& site) {
  static const Layout kName("(A20)");
  std::string name(kFileNameLength, ' ');
  site.require(kName.read(site, FieldTarget(name, kFileNameLength)));
  return name;
}

}  // namespace kova
