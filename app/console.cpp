#include "app/console.h"

#include <unistd.h>

#include "textio/stop.h"

namespace kova {

void writeMessageLine(const Console& console, const std::string& message) {
  std::fflush(console.out);
  std::fprintf(console.err, "kova: %s\n", escapeControls(message).c_str());
  std::fflush(console.err);
}

void pauseForEnter(const Console& console) {
  std::fprintf(console.out, " Press Enter to end the program.\n");
  std::fflush(console.out);
  if (console.in == nullptr || ::isatty(::fileno(console.in)) != 1) return;
  for (int n = 0; n < kMaxPauseCharacters; ++n) {
    int c = std::fgetc(console.in);
    if (c == EOF || c == '\n') break;
  }
}

}  // namespace kova
