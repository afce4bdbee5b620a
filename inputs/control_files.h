#pragma once

#include <array>
#include <optional>
#include <string>

#include "records/run_parameters.h"
#include "records/station_parameters.h"
#include "textio/text_file.h"

namespace kova {

// Fixed names of the two control files in the working directory.
inline constexpr const char* kRunControlFileName = "KOVARUN.DAT";
inline constexpr const char* kFileListFileName = "KOVAFILE.DAT";

// A file name taken from a fixed-width field, without leading and trailing blanks.
std::string trimmedName(const std::string& field);

struct ListFileNames {
  std::string site, statistics, wind;
};
// The three station list file names of the file-list file.
ListFileNames readListNames(InputFile& fileList);

// Reads the next run record into `record`; values left out keep their value.
ReadResult readRunRecord(InputFile& runControl, RunRecord& record);

// "  ASTN    " followed by the 20 characters of the run name, as read.
std::string runEchoLine(const RunRecord& record);
void writeRunEcho(const RunRecord& record);

// The run's three output files, in the roles summary, daily, errors.
struct RunOutputs {
  OutputFile summary;
  OutputFile daily;
  OutputFile errors;
};
// The run name with its trailing blanks moved to the front.
std::string rightAdjusted(const std::string& runName);
// Opens NAME.OUT, NAME.DLY and NAME.ERR (NAME without leading and trailing
// blanks) unless they are the files already open, in which case the run's
// output continues after the previous run's; then right-adjusts runName.
void openRunOutputs(RunRecord& record, RunOutputs& outputs);

// Station list searches. Both leave the list rewound.
// The file name (20 characters) of the first entry with `number`; none when
// the list ends or an entry cannot be read before one matches.
std::optional<std::string> findByNumber(InputFile& list, int number);
inline constexpr float kNoStationDistance = 1e20f;
// The file name of the entry nearest to (latitude, longitude), ties to the
// later entry; none when the list yields no entry.
std::optional<std::string> findNearest(InputFile& list, float latitude, float longitude);

// The not-in-list stops: message, and for the wind list a pause, then exit 0.
[[noreturn]] void stopSiteNotInList(int siteNumber);
[[noreturn]] void stopStatisticsNotInList(int statisticsNumber);
[[noreturn]] void stopWindNotInList(int windNumber, OutputFile& summary);
// Waits until a line is entered on standard input, or it ends.
void pauseForEnter();

// Site file lines 1-3, 4, 5 and 6.
void readTitles(InputFile& site, SiteTitles& titles);
void readRunParameters(InputFile& site, RunParameters& run);
void readSiteCoordinates(InputFile& site, StationParameters& station);
std::string readDailyWeatherFileName(InputFile& site);

}  // namespace kova
