#pragma once

#include <string>

#include "records/run_parameters.h"
#include "textio/file_system.h"
#include "textio/read_status.h"
#include "textio/text_file.h"

namespace kova {

// Reads the next run record into `record`; values left out keep their value.
// A run name holding a control character is a read error.
ReadResult readRunRecord(InputFile& runControl, RunRecord& record);

// The console echo of a run: "  ASTN    " followed by the 20 characters of
// the run name, as read.
std::string runEchoLine(const RunRecord& record);

// The run's three output files, in the roles summary, daily, errors.
struct RunOutputs {
  OutputFile summary;
  OutputFile daily;
  OutputFile errors;
};
struct RunOutputNames {
  std::string summary, daily, errors;
};
// The run name with its trailing blanks moved to the front.
std::string rightAdjusted(const std::string& runName);
// NAME.OUT, NAME.DLY and NAME.ERR, NAME the run name without leading and
// trailing blanks.
RunOutputNames runOutputNames(const std::string& runName);
// Whether the run's outputs are the files already open: the run's output
// then continues after the previous run's.
bool continuesOutputs(const RunRecord& record, const RunOutputs& outputs);
// Opens the three outputs unless continuesOutputs(), each to be put in
// place whole (OutputFile::openWhole); then right-adjusts runName.
void openRunOutputs(RunRecord& record, RunOutputs& outputs, FileSystem& files);

}  // namespace kova
