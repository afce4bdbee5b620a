#pragma once

#include <cstddef>
#include <string_view>

// The record notation of fixed-column layouts, read in one place for both
// of its users: Layout parses it when it is constructed, CompiledLayout when
// the compiler meets it. Both take the items in the same order from the
// same rules, so the two cannot read one notation in two ways; what each
// does with an item (and which items it refuses) is its own.
//
// The notation: nX (n blanks, X alone one), Tc (on to column c, from 1),
// Iw, Fw.d, Aw and A (a text as wide as the field, or as its value),
// "literal" or 'literal' (a doubled quote inside stands for itself), /
// (the record ends) and k/ (k record ends), k before a single data item and
// k(...) before a group, with or without the enclosing parentheses, items
// apart by commas or blanks, letters of either case: "(2X,3I4,6F6.2)".
//
// A count of 0 repeats a group or item no time; the group is still read, so
// that its mistakes show.
namespace kova::notation {

enum class ItemKind { kSkip, kTab, kInteger, kReal, kText, kLiteral, kNewRecord };

// One item, its count taken out: a data item repeated k times comes k
// times, and k/ as k record ends. nX comes once, with the n as its width.
struct Item {
  ItemKind kind = ItemKind::kSkip;
  int width = 0;     // X: blanks; T: the column; I, F, A: columns (0 for A without width)
  int decimals = 0;  // F only
  // A literal: its characters between the quotes, doubled quotes as written.
  std::string_view quoted;
  char quote = '"';

  constexpr bool isData() const {
    return kind == ItemKind::kInteger || kind == ItemKind::kReal || kind == ItemKind::kText;
  }
  // A literal's characters one by one, each doubled quote as one.
  template <typename Put>
  constexpr void forEachLiteralCharacter(Put put) const {
    for (std::size_t i = 0; i < quoted.size(); ++i) {
      put(quoted[i]);
      if (quoted[i] == quote) ++i;  // the second of a doubled quote
    }
  }
  constexpr int literalLength() const {
    int n = 0;
    forEachLiteralCharacter([&n](char) { ++n; });
    return n;
  }
};

// Why a notation cannot be read, and where (from 0, in the whole notation).
struct Error {
  const char* what = nullptr;
  std::size_t at = 0;
  constexpr explicit operator bool() const { return what != nullptr; }
};

namespace detail {

constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }
constexpr char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Whether the parentheses at both ends enclose all of `s` (and not two
// groups side by side, as in "(I2),(I3)").
constexpr bool enclosedInParentheses(std::string_view s) {
  if (s.size() < 2 || s.front() != '(' || s.back() != ')') return false;
  int depth = 0;
  char quote = 0;  // inside a literal
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (--depth == 0 && i != s.size() - 1) return false;
    }
  }
  return depth == 0;
}

// Recursive descent over the notation, handing each item to the handler as
// it is read. A group is read once for each of its repeats.
template <typename Handler>
class Parser {
 public:
  constexpr Parser(std::string_view text, std::size_t at, std::size_t end, Handler& handler)
      : text_(text), at_(at), end_(end), handler_(handler) {}

  constexpr Error parseAll() {
    list(/*depth=*/0, /*emit=*/true);
    if (error_) return error_;
    skipBlanks();
    if (at_ != end_) fail("unexpected character");
    return error_;
  }

 private:
  constexpr void fail(const char* what) {
    if (!error_) error_ = Error{what, at_};
  }
  constexpr bool atEnd() const { return at_ >= end_; }
  constexpr char peek() const { return atEnd() ? '\0' : text_[at_]; }
  constexpr void skipBlanks() {
    while (!atEnd() && text_[at_] == ' ') ++at_;
  }
  constexpr int number() {
    int v = 0;
    bool any = false;
    while (!atEnd() && isDigit(peek())) {
      // Beyond any width or count a layout has; stops a count that would overflow.
      if (v > 99999999) {
        fail("number too large");
        return 0;
      }
      v = v * 10 + (text_[at_++] - '0');
      any = true;
    }
    if (!any) fail("number expected");
    return v;
  }
  static constexpr Item make(ItemKind kind, int width = 0, int decimals = 0) {
    Item it;
    it.kind = kind;
    it.width = width;
    it.decimals = decimals;
    return it;
  }
  constexpr void emit(bool on, const Item& item) {
    if (on) handler_.item(item);
  }

  // Items up to the closing parenthesis of this level (not taken).
  constexpr void list(int depth, bool on) {
    while (!error_) {
      skipBlanks();
      if (atEnd() || peek() == ')') return;
      if (peek() == ',') {
        ++at_;
        continue;
      }
      item(depth, on);
    }
  }

  constexpr void item(int depth, bool on) {
    char c = peek();
    if (c == '/') {
      ++at_;
      emit(on, make(ItemKind::kNewRecord));
      return;
    }
    if (c == '"' || c == '\'') {
      literal(on);
      return;
    }
    int repeat = 1;
    bool counted = false;
    if (isDigit(c)) {
      repeat = number();
      counted = true;
      skipBlanks();
    }
    c = upper(peek());
    if (c == '/' && counted) {  // k/ : k record ends
      ++at_;
      for (int k = 0; k < repeat; ++k) emit(on, make(ItemKind::kNewRecord));
      return;
    }
    if (c == '(') {
      ++at_;
      if (depth == 0 && on) handler_.topLevelGroup();
      const std::size_t start = at_;
      // Read once even when repeated no time, so that its mistakes show.
      const int passes = repeat > 0 ? repeat : 1;
      for (int k = 0; k < passes && !error_; ++k) {
        at_ = start;
        list(depth + 1, on && k < repeat);
        if (error_) return;
        if (peek() != ')') {
          fail("missing )");
          return;
        }
        ++at_;
      }
      return;
    }
    if (c == 'T' && counted) {
      fail("count before T");
      return;
    }
    ++at_;
    Item it;
    switch (c) {
      case 'X':
        emit(on, make(ItemKind::kSkip, repeat));
        return;
      case 'T':
        it = make(ItemKind::kTab, number());
        if (!error_) emit(on, it);
        return;
      case 'I':
        it = make(ItemKind::kInteger, number());
        break;
      case 'F': {
        const int w = number();
        if (error_) return;
        if (peek() != '.') {
          fail(". expected");
          return;
        }
        ++at_;
        it = make(ItemKind::kReal, w, number());
        break;
      }
      case 'A':
        it = make(ItemKind::kText, 0);
        if (!atEnd() && isDigit(peek())) it.width = number();
        break;
      default:
        --at_;
        fail("unknown item");
        return;
    }
    if (error_) return;
    for (int k = 0; k < repeat; ++k) emit(on, it);
  }

  constexpr void literal(bool on) {
    const char quote = text_[at_++];
    const std::size_t start = at_;
    for (;;) {
      if (atEnd()) {
        fail("unterminated literal");
        return;
      }
      if (text_[at_++] == quote) {
        if (peek() == quote) {  // a doubled quote stands for itself
          ++at_;
          continue;
        }
        break;
      }
    }
    Item it = make(ItemKind::kLiteral);
    it.quoted = text_.substr(start, at_ - 1 - start);
    it.quote = quote;
    emit(on, it);
  }

  std::string_view text_;
  std::size_t at_;
  std::size_t end_;
  Handler& handler_;
  Error error_;
};

}  // namespace detail

// Reads the notation, calling handler.item(const Item&) for each item in
// the order a record takes them, and handler.topLevelGroup() where a group
// of the outermost level begins (a record that runs out of items starts
// again at the last of these, or at the first item when there is none).
// Returns the first mistake, or no error; items before a mistake have been
// handed over.
template <typename Handler>
constexpr Error parse(std::string_view notation, Handler& handler) {
  std::size_t at = 0;
  std::size_t end = notation.size();
  if (detail::enclosedInParentheses(notation)) {
    at = 1;
    end = notation.size() - 1;
  }
  return detail::Parser<Handler>(notation, at, end, handler).parseAll();
}

}  // namespace kova::notation
