#pragma once

#include <string>

namespace kova {

// The two conditions a read reports to its caller. Callers that have a rule
// for a condition handle it; every other caller passes the result to
// InputFile::require(), which stops the program.
enum class ReadCondition { kOk, kEndOfFile, kReadError };

struct ReadResult {
  ReadCondition condition = ReadCondition::kOk;
  std::string detail;  // what was wrong, for the stop message; empty when ok

  bool ok() const { return condition == ReadCondition::kOk; }
  static ReadResult endOfFile() { return {ReadCondition::kEndOfFile, "end of file"}; }
  static ReadResult readError(std::string what) { return {ReadCondition::kReadError, std::move(what)}; }
};

}  // namespace kova
