#include "textio/list_reader.h"

#include <cctype>

namespace kova {
namespace {

bool isSeparator(char c) { return c == ' ' || c == ',' || c == '/' || c == '\t'; }

}  // namespace

bool ListReader::skipBlanks() {
  for (;;) {
    while (pos_ < record_.size() && (record_[pos_] == ' ' || record_[pos_] == '\t')) ++pos_;
    if (pos_ < record_.size()) return true;
    if (!file_.nextRecord(record_)) return false;
    pos_ = 0;
  }
}

// After a value: blanks, then at most one comma belong to its separator.
void ListReader::skipSeparator() {
  while (pos_ < record_.size() && (record_[pos_] == ' ' || record_[pos_] == '\t')) ++pos_;
  separatorOpen_ = true;
  if (pos_ < record_.size() && record_[pos_] == ',') {
    ++pos_;
    separatorOpen_ = false;
  }
}

ReadResult ListReader::nextToken(Token& token) {
  token.text.clear();
  token.quoted = false;
  token.repeat = 0;
  if (!skipBlanks()) return ReadResult::endOfFile();
  if (record_[pos_] == ',' && separatorOpen_) {
    // The comma of the previous value's separator, on a later line.
    ++pos_;
    separatorOpen_ = false;
    if (!skipBlanks()) return ReadResult::endOfFile();
  }
  char c = record_[pos_];
  if (c == ',') {
    ++pos_;
    separatorOpen_ = false;
    token.kind = Token::Kind::kNull;
    return {};
  }
  if (c == '/') {
    token.kind = Token::Kind::kSlash;
    return {};
  }
  // r*v or r* (r an unsigned non-zero integer directly followed by *).
  size_t digitsEnd = pos_;
  while (digitsEnd < record_.size() && std::isdigit(static_cast<unsigned char>(record_[digitsEnd]))) ++digitsEnd;
  std::int32_t r = 0;
  if (digitsEnd > pos_ && digitsEnd < record_.size() && record_[digitsEnd] == '*' &&
      parseIntegerField(record_.substr(pos_, digitsEnd - pos_), r) && r > 0) {
    pos_ = digitsEnd + 1;
    token.repeat = r;
    if (pos_ >= record_.size() || isSeparator(record_[pos_])) {
      token.kind = Token::Kind::kNull;  // r* alone: r empty values
      skipSeparator();
      return {};
    }
  }
  token.kind = Token::Kind::kValue;
  return readValue(token);
}

// A quoted or unquoted value starting at pos_, and its separator.
ReadResult ListReader::readValue(Token& token) {
  char c = record_[pos_];
  if (c == '\'' || c == '"') {
    token.quoted = true;
    char quote = c;
    ++pos_;
    for (;;) {
      if (pos_ >= record_.size()) {
        // A quoted text may continue on the next line.
        if (!file_.nextRecord(record_)) return ReadResult::endOfFile();
        pos_ = 0;
        continue;
      }
      char d = record_[pos_++];
      if (d == quote) {
        if (pos_ < record_.size() && record_[pos_] == quote) {
          token.text += quote;
          ++pos_;
          continue;
        }
        break;
      }
      token.text += d;
    }
  } else {
    while (pos_ < record_.size() && !isSeparator(record_[pos_])) token.text += record_[pos_++];
  }
  skipSeparator();
  return {};
}

ReadResult ListReader::assign(const FieldTarget& target, const Token& token) {
  switch (target.kind()) {
    case FieldTarget::Kind::kText: {
      std::string text = token.text;
      text.resize(static_cast<size_t>(target.length()), ' ');
      target.text() = text;
      return {};
    }
    case FieldTarget::Kind::kInteger: {
      bool blank = token.text.find_first_not_of(' ') == std::string::npos;
      if (token.quoted || blank || !parseIntegerField(token.text, target.integer()))
        return ReadResult::readError("cannot read '" + token.text + "' as an integer");
      return {};
    }
    case FieldTarget::Kind::kReal: {
      bool blank = token.text.find_first_not_of(' ') == std::string::npos;
      if (token.quoted || blank || !parseRealField(token.text, 0, target.real()))
        return ReadResult::readError("cannot read '" + token.text + "' as a number");
      return {};
    }
  }
  return {};
}

ReadResult ListReader::read(std::span<const FieldTarget> targets) {
  // Every read starts on a new line.
  if (!file_.nextRecord(record_)) return ReadResult::endOfFile();
  pos_ = 0;
  separatorOpen_ = false;
  int repeatLeft = 0;
  Token repeated;
  for (const FieldTarget& target : targets) {
    if (repeatLeft == 0) {
      Token token;
      ReadResult r = nextToken(token);
      if (!r.ok()) return r;
      if (token.kind == Token::Kind::kSlash) break;
      if (token.repeat == 0) {
        if (token.kind == Token::Kind::kNull) continue;
        ReadResult a = assign(target, token);
        if (!a.ok()) return a;
        continue;
      }
      repeatLeft = token.repeat;
      repeated = std::move(token);
    }
    --repeatLeft;
    if (repeated.kind == Token::Kind::kValue) {
      ReadResult a = assign(target, repeated);
      if (!a.ok()) return a;
    }
  }
  // The rest of the last line is skipped: the next read takes a new line.
  return {};
}

std::string freeFormLine(std::span<const FieldValue> items) {
  std::string line = " ";
  for (const FieldValue& v : items) {
    switch (v.kind()) {
      case FieldValue::Kind::kInteger:
        appendInteger(line, v.integer(), 11);
        break;
      case FieldValue::Kind::kReal:
        appendReal(line, v.real(), 15, 6);
        break;
      case FieldValue::Kind::kText:
        line.append(v.text());
        break;
    }
  }
  return line;
}

}  // namespace kova
