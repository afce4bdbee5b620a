#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "textio/field_text.h"
#include "textio/notation.h"
#include "textio/text_file.h"

// A record layout parsed by the compiler, for the records a run writes by
// the hundred thousand (the daily record). The notation stays at the call
// site as with Layout,
//
//   static constexpr CompiledLayout<"(2X,3I4,6F6.2)"> kDailyRecord;
//   kDailyRecord.write(daily, year, month, day, radiation, ...);
//
// but its columns, widths and decimals are constants of the code that writes
// the record, so each field's checks and digits fold to a few instructions.
// The text is Layout's, byte for byte: the notation is read by Layout's
// parser (textio/notation.h), the fields by the same rules of
// textio/field_text.h; a test compares the two on every kind of value.
//
// Only what such records need: one record of nX, Tc (never back to the left),
// Iw, Fw.d, literals and k before an item or a group k(...), every value an
// int32 for I and a float for F. Anything else is rejected when it compiles;
// Layout takes every other layout.
namespace kova {

// A notation given as a template argument.
template <size_t N>
struct LayoutNotation {
  char text[N] = {};
  consteval LayoutNotation(const char (&s)[N]) {
    for (size_t i = 0; i < N; ++i) text[i] = s[i];
  }
  constexpr std::string_view view() const { return std::string_view(text, N - 1); }
};

namespace compiled_layout {

struct Field {
  char kind = 'I';  // 'I' or 'F'
  int offset = 0;   // column - 1
  int width = 0;
  int decimals = 0;
};

// Reads the notation with Layout's parser, calling field(Field) for each
// data item and literal(offset, item) for each literal; returns the
// record's length. What a compiled layout does not take stops the compiler
// here (a throw is no constant expression).
template <typename OnField, typename OnLiteral>
constexpr int walk(std::string_view notation, OnField field, OnLiteral literal) {
  struct Record {
    OnField& field;
    OnLiteral& literal;
    int column = 0;  // where the next item starts, from 0
    // Up to the last column written: blanks skipped at the end are no part
    // of the record, a literal's are (an empty one's column too, as in
    // Layout).
    int length = 0;
    const char* refused = nullptr;
    constexpr void item(const notation::Item& it) {
      switch (it.kind) {
        case notation::ItemKind::kSkip:
          column += it.width;
          return;
        case notation::ItemKind::kTab:
          if (it.width < 1) return refuse("T needs a column");
          if (it.width - 1 < length) return refuse("T back over written columns");
          column = it.width - 1;
          return;
        case notation::ItemKind::kInteger:
        case notation::ItemKind::kReal:
          if (it.width < 1) return refuse("field without a width");
          field(Field{it.kind == notation::ItemKind::kInteger ? 'I' : 'F', column, it.width, it.decimals});
          column += it.width;
          length = column;
          return;
        case notation::ItemKind::kLiteral:
          literal(column, it);
          column += it.literalLength();
          length = column;
          return;
        case notation::ItemKind::kText:
        case notation::ItemKind::kNewRecord:
          return refuse("item a compiled layout does not take");
      }
    }
    constexpr void topLevelGroup() {}  // one record, all values given: nothing to start again
    constexpr void refuse(const char* why) {
      if (refused == nullptr) refused = why;
    }
  };
  Record record{field, literal};
  if (const notation::Error error = notation::parse(notation, record)) throw std::invalid_argument(error.what);
  if (record.refused != nullptr) throw std::invalid_argument(record.refused);
  return record.length;
}

struct Sizes {
  int fields = 0;
  int length = 0;
};

constexpr Sizes sizesOf(std::string_view notation) {
  Sizes s;
  s.length = walk(notation, [&](Field) { ++s.fields; }, [](int, const notation::Item&) {});
  return s;
}

// The record with its literals and blanks, ended by CR LF, and its fields.
template <int kFields, int kLength>
struct Plan {
  std::array<char, kLength + 2> text{};
  std::array<Field, kFields> fields{};
};

template <int kFields, int kLength>
constexpr Plan<kFields, kLength> planOf(std::string_view notation) {
  Plan<kFields, kLength> plan;
  for (auto& c : plan.text) c = ' ';
  plan.text[kLength] = '\r';
  plan.text[kLength + 1] = '\n';
  int next = 0;
  walk(
      notation, [&](Field f) { plan.fields[next++] = f; },
      [&](int offset, const notation::Item& literal) {
        auto at = static_cast<size_t>(offset);
        literal.forEachLiteralCharacter([&](char c) { plan.text[at++] = c; });
      });
  return plan;
}

// An I field of W columns on blanks.
template <int W>
[[gnu::always_inline]] inline void putInteger(char* field, std::int32_t v) {
  if constexpr (W >= 3) {
    if (static_cast<std::uint32_t>(v) < 1000u) {
      std::memcpy(field + W - 3, field_text::kThreeColumns[v].data(), 3);
      return;
    }
  }
  if constexpr (W == 4) {
    if (static_cast<std::uint32_t>(v) < 10000u) {
      const auto u = static_cast<std::uint32_t>(v);
      std::memcpy(field, field_text::kDigitPairs + (u / 100u) * 2u, 2);
      std::memcpy(field + 2, field_text::kDigitPairs + (u % 100u) * 2u, 2);
      return;
    }
  }
  field_text::putIntegerField<true>(field, v, W);
}

// An F field of W columns and D decimals on blanks. Fields with two or three
// columns before the point and one or two decimals (F5.1, F6.2, F7.2, ...)
// take the sign and the whole part from one table entry; other narrow fields
// go the general inline way, the rest through Layout's writer.
template <int W, int D>
[[gnu::always_inline]] inline void putReal(char* field, float x) {
  constexpr int kWhole = W - 1 - D;  // columns before the point, sign included
  if constexpr ((D == 1 || D == 2) && (kWhole == 2 || kWhole == 3)) {
    const double magnitude = std::fabs(static_cast<double>(x));
    // Exact: 24 significant bits times at most 7.
    const double scaled = magnitude * static_cast<double>(field_text::kPowersOfTenInteger[D]);
    if (!(scaled < 0x1p31 - 1.0)) {
      // Not a number, infinities and 10^9 on go by text as in Layout; the
      // rest cannot fit.
      if (!(magnitude < 1e9)) {
        field_text::putRealByText(field, x, W, D);
      } else {
        field_text::putAsterisks(field, W);
      }
      return;
    }
    const bool negative = std::signbit(x);  // -0.001 gives -0.00
    // Rounded to the nearest integer, ties to even, as nearbyint does.
    const auto digits = static_cast<std::uint32_t>(static_cast<std::int32_t>((scaled + 0x1p52) - 0x1p52));
    constexpr auto kUnit = static_cast<std::uint32_t>(field_text::kPowersOfTenInteger[D]);
    // The sign takes a column of the whole part.
    constexpr auto kPositiveLimit = static_cast<std::uint32_t>(field_text::kPowersOfTenInteger[kWhole + D]);
    constexpr auto kNegativeLimit = static_cast<std::uint32_t>(field_text::kPowersOfTenInteger[kWhole - 1 + D]);
    if (digits >= (negative ? kNegativeLimit : kPositiveLimit)) {
      field_text::putAsterisks(field, W);
      return;
    }
    const std::uint32_t whole = digits / kUnit;
    const std::uint32_t fraction = digits % kUnit;
    // The table entries are three columns and the point.
    const char* head = negative ? field_text::kNegativeThreeColumns[whole].data() : field_text::kThreeColumns[whole].data();
    std::memcpy(field, head + (3 - kWhole), static_cast<size_t>(kWhole) + 1);
    if constexpr (D == 2) {
      std::memcpy(field + kWhole + 1, field_text::kDigitPairs + fraction * 2u, 2);
    } else {
      field[kWhole + 1] = static_cast<char>('0' + fraction);
    }
  } else if constexpr ((D == 1 || D == 2) && W + D <= 10) {
    field_text::putNarrowReal<D, true>(field, x, W);
  } else {
    field_text::putRealByText(field, x, W, D);
  }
}

}  // namespace compiled_layout

template <LayoutNotation kNotation>
class CompiledLayout {
  static constexpr compiled_layout::Sizes kSizes = compiled_layout::sizesOf(kNotation.view());
  static constexpr auto kPlan = compiled_layout::planOf<kSizes.fields, kSizes.length>(kNotation.view());
  static constexpr size_t kRecordSize = kPlan.text.size();

 public:
  static constexpr std::string_view notation() { return kNotation.view(); }

  // One record, ended by CR LF, filled where it goes in the file's buffer.
  template <typename... Values>
  void write(OutputFile& file, const Values&... values) const {
    char* const inBuffer = file.room(kRecordSize);
    if (inBuffer != nullptr) {
      fill(inBuffer, values...);
      file.taken(kRecordSize);
      return;
    }
    char record[kRecordSize];
    fill(record, values...);
    file.writeRaw(std::string_view(record, kRecordSize));
  }

  // The same record as a string, ended by CR LF.
  template <typename... Values>
  std::string format(const Values&... values) const {
    std::string out(kRecordSize, ' ');
    fill(out.data(), values...);
    return out;
  }

 private:
  template <typename... Values>
  [[gnu::always_inline]] static void fill(char* record, const Values&... values) {
    static_assert(sizeof...(Values) == kSizes.fields, "one value for each field of the layout");
    std::memcpy(record, kPlan.text.data(), kRecordSize);
    fillFields(record, std::make_index_sequence<sizeof...(Values)>(), values...);
  }

  template <size_t... I, typename... Values>
  [[gnu::always_inline]] static void fillFields(char* record, std::index_sequence<I...>, const Values&... values) {
    (put<kPlan.fields[I]>(record, values), ...);
  }

  template <compiled_layout::Field kField, typename Value>
  [[gnu::always_inline]] static void put(char* record, const Value& value) {
    if constexpr (kField.kind == 'I') {
      static_assert(std::is_same_v<Value, std::int32_t>, "an I field takes an int32");
      compiled_layout::putInteger<kField.width>(record + kField.offset, value);
    } else {
      static_assert(std::is_same_v<Value, float>, "an F field takes a float");
      compiled_layout::putReal<kField.width, kField.decimals>(record + kField.offset, value);
    }
  }
};

}  // namespace kova
