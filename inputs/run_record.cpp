#include "inputs/run_record.h"

#include "inputs/fixed_names.h"
#include "textio/layout.h"
#include "textio/list_reader.h"

namespace kova {

ReadResult readRunRecord(InputFile& runControl, RunRecord& record) {
  ListReader reader(runControl);
  ReadResult result = reader.read(FieldTarget(record.runName, kRunNameLength), record.siteNumber,
                                  record.statisticsNumber, record.windNumber);
  if (result.ok() && hasControlCharacter(record.runName))
    return ReadResult::readError("the run name '" + trimmedName(record.runName) + "' holds a control character");
  return result;
}

std::string runEchoLine(const RunRecord& record) {
  static const Layout kEcho("(1X,A5,4X,A20)");
  std::string line = kEcho.formatValues("ASTN", record.runName);
  line.resize(line.size() - 2);  // without CR LF
  return line;
}

std::string rightAdjusted(const std::string& runName) {
  size_t last = runName.find_last_not_of(' ');
  size_t used = last == std::string::npos ? 0 : last + 1;
  return std::string(runName.size() - used, ' ') + runName.substr(0, used);
}

RunOutputNames runOutputNames(const std::string& runName) {
  std::string base = trimmedName(runName);
  return {base + ".OUT", base + ".DLY", base + ".ERR"};
}

bool continuesOutputs(const RunRecord& record, const RunOutputs& outputs) {
  return outputs.summary.isOpen() && outputs.summary.name() == runOutputNames(record.runName).summary;
}

void openRunOutputs(RunRecord& record, RunOutputs& outputs, FileSystem& files) {
  if (!continuesOutputs(record, outputs)) {
    RunOutputNames names = runOutputNames(record.runName);
    outputs.summary.open(names.summary, files);
    outputs.daily.open(names.daily, files);
    outputs.errors.open(names.errors, files);
  }
  record.runName = rightAdjusted(record.runName);
}

}  // namespace kova
