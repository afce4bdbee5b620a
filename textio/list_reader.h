#pragma once

#include <span>
#include <string>
#include <string_view>

#include "textio/layout.h"
#include "textio/text_file.h"

namespace kova {

// Reads free-form value lists: values separated by blanks, commas or line
// ends; quoted or unquoted text; a slash ends the read leaving the remaining
// targets unchanged; ",," and r* give empty values (target unchanged), r*v
// gives r copies of v. A read continues over as many lines as it needs and
// skips the rest of its last line.
class ListReader {
 public:
  explicit ListReader(InputFile& file) : file_(file) {}

  ReadResult read(std::span<const FieldTarget> targets);
  template <typename... Targets>
    requires((!std::is_array_v<std::remove_cvref_t<Targets>> &&
              !std::is_same_v<std::remove_cvref_t<Targets>, std::span<const FieldTarget>>) && ...)
  ReadResult read(Targets&&... targets) {
    if constexpr (sizeof...(Targets) == 0) {
      return read(std::span<const FieldTarget>());  // skips one line
    } else {
      const FieldTarget list[] = {FieldTarget(targets)...};
      return read(std::span<const FieldTarget>(list));
    }
  }

  // What the last read left unread of its last line (empty after a slash):
  // room for optional values a newer file may add to a record.
  std::string_view restOfLine() const {
    std::string_view rest = pos_ < record_.size() ? record_.substr(pos_) : std::string_view();
    return rest.starts_with('/') ? std::string_view() : rest;
  }

 private:
  struct Token {
    enum class Kind { kValue, kNull, kSlash } kind = Kind::kNull;
    std::string text;
    bool quoted = false;
    int repeat = 0;  // r of r*v or r*; 0 for a single value
  };
  ReadResult nextToken(Token& token);
  ReadResult readValue(Token& token);
  bool skipBlanks();  // crosses line ends; false at end of file
  void skipSeparator();
  static ReadResult assign(const FieldTarget& target, const Token& token);

  InputFile& file_;
  std::string_view record_;
  size_t pos_ = 0;
  // The last value's separator has no comma yet: a comma that follows it,
  // even after a line end, completes that separator instead of giving an
  // empty value.
  bool separatorOpen_ = false;
};

// The console form of a free-form write: a leading blank, then the items in
// order, integers right-justified in eleven columns (room for any int32).
std::string freeFormLine(std::span<const FieldValue> items);
template <typename... Values>
std::string freeFormLineOf(const Values&... values) {
  const FieldValue list[] = {FieldValue(values)...};
  return freeFormLine(std::span<const FieldValue>(list));
}

}  // namespace kova
