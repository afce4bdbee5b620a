#include "textio/stop.h"

#include <cstring>

namespace kova {

Stop Stop::inFile(ExitStatus status, std::string_view file, std::string_view what) {
  std::string message(file);
  message += ": ";
  message += what;
  return Stop(status, std::move(message));
}

Stop Stop::atLine(ExitStatus status, std::string_view file, int line, std::string_view what) {
  std::string message(file);
  message += ", line ";
  message += std::to_string(line);
  message += ": ";
  message += what;
  return Stop(status, std::move(message));
}

namespace {

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

void appendHex(std::string& out, unsigned char c) {
  static const char kDigits[] = "0123456789abcdef";
  out += "\\x";
  out += kDigits[c >> 4];
  out += kDigits[c & 15];
}

}  // namespace

std::string escapeControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == 0xc2 && i + 1 < text.size()) {
      // U+0080..U+009F, the C1 controls (CSI among them) in UTF-8.
      unsigned char next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9f) {
        appendHex(out, c);
        appendHex(out, next);
        ++i;
        continue;
      }
    }
    if (!isControl(c)) {
      out += static_cast<char>(c);
      continue;
    }
    switch (c) {
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default: appendHex(out, c);
    }
  }
  return out;
}

bool hasControlCharacter(std::string_view name) {
  for (char c : name)
    if (isControl(static_cast<unsigned char>(c))) return true;
  return false;
}

std::string systemReason(int error) { return std::strerror(error); }

}  // namespace kova
