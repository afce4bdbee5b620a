#pragma once

#include <cstdio>
#include <string>

namespace kova {

// The console of the program: the run lines and the list messages go to
// `out`, every stop and warning to `err` as one line "kova: ...", and the
// pause after a missing wind station reads `in`.
struct Console {
  std::FILE* out = stdout;
  std::FILE* err = stderr;
  std::FILE* in = stdin;
};

// "kova: MESSAGE" on `err`, control characters escaped, after whatever
// `out` holds.
void writeMessageLine(const Console& console, const std::string& message);

// The pause after a missing wind station: the prompt, then a wait for one
// line, but only when `in` is a terminal, and reading at most
// kMaxPauseCharacters of it. A pipe, a file or /dev/zero never makes it wait
// or read.
inline constexpr int kMaxPauseCharacters = 4096;
void pauseForEnter(const Console& console);

}  // namespace kova
