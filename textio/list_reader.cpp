#include "textio/list_reader.h"

#include <cctype>

namespace kova {
namespace {

bool isSeparator(char c) { return c == ' ' || c == ',' || c == '/' || c == '\t'; }

// "r*" or "r*v": the repeat count and the rest; false when no repeat.
bool splitRepeat(const std::string& text, int& count, std::string& rest) {
  size_t star = text.find('*');
  if (star == std::string::npos || star == 0) return false;
  for (size_t i = 0; i < star; ++i)
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  std::int32_t r = 0;
  if (!parseIntegerField(std::string_view(text).substr(0, star), r) || r <= 0) return false;
  count = r;
  rest = text.substr(star + 1);
  return true;
}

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
  if (pos_ < record_.size() && record_[pos_] == ',') ++pos_;
}

ReadResult ListReader::nextToken(Token& token) {
  if (!skipBlanks()) return ReadResult::endOfFile();
  char c = record_[pos_];
  token.text.clear();
  token.quoted = false;
  if (c == ',') {
    ++pos_;
    token.kind = Token::Kind::kNull;
    return {};
  }
  if (c == '/') {
    token.kind = Token::Kind::kSlash;
    return {};
  }
  token.kind = Token::Kind::kValue;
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
    while (pos_ < record_.size() && !isSeparator(record_[pos_])) {
      token.text += record_[pos_++];
      // r*'quoted text'
      if (token.text.back() == '*' && pos_ < record_.size() &&
          (record_[pos_] == '\'' || record_[pos_] == '"')) {
        int count = 0;
        std::string rest;
        if (splitRepeat(token.text, count, rest)) {
          std::string prefix = token.text;
          Token quoted;
          ReadResult r = nextToken(quoted);
          if (!r.ok()) return r;
          token.text = prefix + quoted.text;
          token.quoted = true;
          return {};
        }
      }
    }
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
  int repeatLeft = 0;
  Token repeated;
  bool repeatedIsNull = false;
  for (const FieldTarget& target : targets) {
    if (repeatLeft == 0) {
      Token token;
      ReadResult r = nextToken(token);
      if (!r.ok()) return r;
      if (token.kind == Token::Kind::kSlash) break;
      if (token.kind == Token::Kind::kNull) continue;
      int count = 0;
      std::string rest;
      if (splitRepeat(token.text, count, rest)) {
        repeatLeft = count;
        repeatedIsNull = rest.empty() && !token.quoted;
        repeated.text = rest;
        repeated.quoted = token.quoted;
        repeated.kind = Token::Kind::kValue;
      } else {
        ReadResult a = assign(target, token);
        if (!a.ok()) return a;
        continue;
      }
    }
    --repeatLeft;
    if (!repeatedIsNull) {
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
