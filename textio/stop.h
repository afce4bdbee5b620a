#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace kova {

// The exit statuses of the program.
enum class ExitStatus : int {
  kSuccess = 0,        // every run made, every output byte written
  kSystemFailure = 1,  // an output that could not be written, a read error of the system, no memory
  kBadInput = 2,       // an input that is missing, not a regular file, or holds something kova cannot use
};

// A failure that ends the program. It is thrown where the failure is found
// and caught once, at the program's boundary in app/, which writes the
// message as the one line "kova: MESSAGE" on standard error, flushes and
// closes every output and returns the status. Nothing below app/ writes to
// the console or ends the process.
//
// The message names the file first: "FILE, line N: what" where a line
// applies, "FILE: what" where none does.
class Stop : public std::exception {
 public:
  Stop(ExitStatus status, std::string message) : status_(status), message_(std::move(message)) {}

  static Stop inFile(ExitStatus status, std::string_view file, std::string_view what);
  static Stop atLine(ExitStatus status, std::string_view file, int line, std::string_view what);

  ExitStatus status() const { return status_; }
  const std::string& message() const { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  ExitStatus status_;
  std::string message_;
};

// `text` with every control character (and DEL, and the C1 controls in their
// UTF-8 form) written as an escape: \r, \n, \t, \0, or \xHH. Other bytes,
// UTF-8 included, are kept. Messages pass through this before they reach a
// terminal, so a file name or a record can never move the cursor or change
// the terminal's state.
std::string escapeControls(std::string_view text);

// True when `name` holds a control character (a NUL included).
bool hasControlCharacter(std::string_view name);

// The system's reason for `error` (an errno value), as strerror gives it.
std::string systemReason(int error);

}  // namespace kova
