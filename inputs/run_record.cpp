#include "inputs/run_record.h"

#include <cctype>
#include <string_view>
#include <vector>

#include "inputs/fixed_names.h"
#include "textio/layout.h"
#include "textio/list_reader.h"

namespace kova {

namespace {

// The values of `text` up to a slash, split at blanks, tabs and commas; a
// quoted value loses its quotes.
std::vector<std::string> valuesOf(std::string_view text) {
  std::vector<std::string> values;
  size_t i = 0;
  auto separator = [](char c) { return c == ' ' || c == '\t' || c == ','; };
  while (i < text.size()) {
    while (i < text.size() && separator(text[i])) ++i;
    if (i >= text.size() || text[i] == '/') break;
    std::string value;
    if (text[i] == '\'' || text[i] == '"') {
      const char quote = text[i++];
      while (i < text.size() && text[i] != quote) value += text[i++];
      ++i;
    } else {
      while (i < text.size() && !separator(text[i]) && text[i] != '/') value += text[i++];
    }
    values.push_back(value);
  }
  return values;
}

// The realization and stream family that may follow the wind number. Text
// after the wind number was always passed over, so a value that does not
// begin like a number still is; one that does is the realization, and a
// value after it names the stream family.
ReadResult readRealization(std::string_view rest, std::optional<Realization>& realization) {
  realization.reset();
  const std::vector<std::string> values = valuesOf(rest);
  if (values.empty()) return {};
  const char first = values[0].empty() ? ' ' : values[0][0];
  if (!(std::isdigit(static_cast<unsigned char>(first)) || first == '+' || first == '-' || first == '.')) return {};
  Realization r;
  std::int32_t number = 0;
  if (!parseIntegerField(values[0], number))
    return ReadResult::readError("cannot read '" + values[0] + "' as a realization (a whole number, 0 or more)");
  if (number < 0)
    return ReadResult::readError("realization " + values[0] + " is negative; realizations count from 1 (0: none)");
  r.number = number;
  if (values.size() >= 2 && !parseStreamFamily(values[1], r.family))
    return ReadResult::readError("'" + values[1] + "' after the realization names no stream family (MINSTD or PCG32)");
  realization = r;
  return {};
}

}  // namespace

ReadResult readRunRecord(InputFile& runControl, RunRecord& record) {
  ListReader reader(runControl);
  ReadResult result = reader.read(FieldTarget(record.runName, kRunNameLength), record.siteNumber,
                                  record.statisticsNumber, record.windNumber);
  if (result.ok() && hasControlCharacter(record.runName))
    return ReadResult::readError("the run name '" + trimmedName(record.runName) + "' holds a control character");
  if (result.ok() && record.siteNumber != 0) return readRealization(reader.restOfLine(), record.realization);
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
    outputs.summary.openWhole(names.summary, files);
    outputs.daily.openWhole(names.daily, files);
    outputs.errors.openWhole(names.errors, files);
  }
  record.runName = rightAdjusted(record.runName);
}

}  // namespace kova
