#pragma once

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string_view>

#include "textio/notation.h"

// Where a notation puts the fields of its first record, worked out from the
// notation itself: a reader that takes a record apart column by column (as
// kova-stats does, to tell a missing value from a wrong one) asks here
// instead of restating the numbers, so a layout changed in its format's
// header moves its readers with it.
namespace kova {

// Columns from 1, as the file's documentation counts them.
struct FieldColumns {
  int first = 0;
  int width = 0;
  constexpr int last() const { return first + width - 1; }
  // The field's text in `record`, shorter or empty where the record ends early.
  constexpr std::string_view in(std::string_view record) const {
    const auto at = static_cast<std::size_t>(first - 1);
    return at < record.size() ? record.substr(at, static_cast<std::size_t>(width)) : std::string_view();
  }
};

namespace formats {
namespace detail {

// Walks the first record's items, counting columns as Layout writes them.
struct ColumnWalk {
  int wantedField = -1;            // the data item looked for, from 0
  std::string_view wantedLiteral;  // or the literal looked for
  int column = 1;
  int fields = 0;
  bool ended = false;  // at the first /: later records are not this one
  FieldColumns found;
  int lengthSoFar = 0;  // the first record's last column written

  constexpr void item(const notation::Item& it) {
    if (ended) return;
    switch (it.kind) {
      case notation::ItemKind::kSkip:
        column += it.width;
        return;
      case notation::ItemKind::kTab:
        column = it.width;
        return;
      case notation::ItemKind::kInteger:
      case notation::ItemKind::kReal:
      case notation::ItemKind::kText:
        if (fields++ == wantedField && found.width == 0) found = {column, it.width};
        column += it.width;
        lengthSoFar = column - 1;
        return;
      case notation::ItemKind::kLiteral:
        if (!wantedLiteral.empty() && found.width == 0 && literalIs(it)) found = {column, it.literalLength()};
        column += it.literalLength();
        lengthSoFar = column - 1;
        return;
      case notation::ItemKind::kNewRecord:
        ended = true;
        return;
    }
  }
  constexpr void topLevelGroup() {}
  constexpr bool literalIs(const notation::Item& it) const {
    if (it.literalLength() != static_cast<int>(wantedLiteral.size())) return false;
    std::size_t i = 0;
    bool same = true;
    it.forEachLiteralCharacter([&](char c) { same = same && c == wantedLiteral[i++]; });
    return same;
  }
};

constexpr ColumnWalk walked(std::string_view notation, ColumnWalk walk) {
  // A throw is no constant expression: a notation that cannot be read stops the compiler.
  if (notation::parse(notation, walk)) throw std::invalid_argument("the notation cannot be read");
  return walk;
}

}  // namespace detail

// The columns of data item `index` (from 0, a repeated item counting once
// per repeat) of the notation's first record.
constexpr FieldColumns fieldColumns(std::string_view notation, int index) {
  detail::ColumnWalk walk;
  walk.wantedField = index;
  const FieldColumns found = detail::walked(notation, walk).found;
  if (found.width == 0) throw std::invalid_argument("no such field");
  return found;
}

// The columns of data items first .. first + N - 1, worked out once: kept as
// an inline constexpr table, so a reader that asks for a field by a number
// known only at run time looks it up instead of parsing the notation again.
template <std::size_t N>
constexpr std::array<FieldColumns, N> fieldColumnsTable(std::string_view notation, int first = 0) {
  std::array<FieldColumns, N> table{};
  for (std::size_t i = 0; i < N; ++i) table[i] = fieldColumns(notation, first + static_cast<int>(i));
  return table;
}

// The columns of the literal `text` in the notation's first record.
constexpr FieldColumns literalColumns(std::string_view notation, std::string_view text) {
  detail::ColumnWalk walk;
  walk.wantedLiteral = text;
  const FieldColumns found = detail::walked(notation, walk).found;
  if (found.width == 0) throw std::invalid_argument("no such literal");
  return found;
}

// The last column the notation's first record writes.
constexpr int recordLength(std::string_view notation) { return detail::walked(notation, {}).lengthSoFar; }

}  // namespace formats
}  // namespace kova
