#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

// The digits of Iw and Fw.d fields written in place, right-justified and
// backwards from the field's last column. Inline, so that a record writer
// that knows its fields' kinds when it is compiled puts them without a call.
namespace kova::field_text {

// Two-digit groups "00" to "99".
constexpr char kDigitPairs[] =
    "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243444546474849"
    "5051525354555657585960616263646566676869707172737475767778798081828384858687888990919293949596979899";

// "  0." to "999.": the whole numbers below 1000 right-justified in three
// columns, then the point; the first three are an I3 field's text.
inline constexpr auto kThreeColumns = [] {
  std::array<std::array<char, 4>, 1000> table{};
  for (int v = 0; v < 1000; ++v) {
    table[v] = {v >= 100 ? static_cast<char>('0' + v / 100) : ' ', v >= 10 ? static_cast<char>('0' + v / 10 % 10) : ' ',
                static_cast<char>('0' + v % 10), '.'};
  }
  return table;
}();

// " -0." to "-99.": the same for the negative whole numbers above -100,
// the sign just before the first digit.
inline constexpr auto kNegativeThreeColumns = [] {
  std::array<std::array<char, 4>, 100> table{};
  for (int v = 0; v < 100; ++v) {
    table[v] = {v >= 10 ? '-' : ' ', v >= 10 ? static_cast<char>('0' + v / 10) : '-', static_cast<char>('0' + v % 10),
                '.'};
  }
  return table;
}();

// 10^0 .. 10^19, every power of ten an unsigned 64-bit integer holds.
constexpr std::uint64_t kPowersOfTenInteger[] = {1ull,
                                                 10ull,
                                                 100ull,
                                                 1000ull,
                                                 10000ull,
                                                 100000ull,
                                                 1000000ull,
                                                 10000000ull,
                                                 100000000ull,
                                                 1000000000ull,
                                                 10000000000ull,
                                                 100000000000ull,
                                                 1000000000000ull,
                                                 10000000000000ull,
                                                 100000000000000ull,
                                                 1000000000000000ull,
                                                 10000000000000000ull,
                                                 100000000000000000ull,
                                                 1000000000000000000ull,
                                                 10000000000000000000ull};

// Writes exactly `count` decimal digits of v (its lowest) backwards, ending
// at `end`; returns where they start.
template <typename Unsigned>
[[gnu::always_inline]] inline char* putDigitsBefore(char* end, Unsigned v, int count) {
  for (; count >= 2; count -= 2) {
    const auto pair = static_cast<unsigned>(v % 100u) * 2u;
    v /= 100u;
    end -= 2;
    std::memcpy(end, kDigitPairs + pair, 2);
  }
  if (count == 1) *--end = static_cast<char>('0' + v % 10u);
  return end;
}

// Writes all decimal digits of v (at least one) backwards, ending at `end`.
template <typename Unsigned>
[[gnu::always_inline]] inline char* putNumberBefore(char* end, Unsigned v) {
  while (v >= 100u) {
    const auto pair = static_cast<unsigned>(v % 100u) * 2u;
    v /= 100u;
    end -= 2;
    std::memcpy(end, kDigitPairs + pair, 2);
  }
  if (v >= 10u) {
    end -= 2;
    std::memcpy(end, kDigitPairs + v * 2u, 2);
  } else {
    *--end = static_cast<char>('0' + v);
  }
  return end;
}

inline void putAsterisks(char* field, int width) { std::memset(field, '*', static_cast<size_t>(width)); }

// The columns left of a right-justified text become blanks, unless the
// caller's field is blank already.
template <bool kFieldBlank>
inline void blankBefore(char* field, char* text) {
  if constexpr (!kFieldBlank) {
    while (field < text) *field++ = ' ';
  }
}

template <bool kFieldBlank>
[[gnu::always_inline]] inline void putIntegerField(char* field, std::int32_t value, int width) {
  if (width <= 0) return;
  const bool negative = value < 0;
  const std::uint32_t magnitude = negative ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  const int room = width - (negative ? 1 : 0);  // columns for the digits
  if (room < 1 || (room < 10 && magnitude >= kPowersOfTenInteger[room])) {
    putAsterisks(field, width);
    return;
  }
  char* p = putNumberBefore(field + width, magnitude);
  if (negative) *--p = '-';
  blankBefore<kFieldBlank>(field, p);
}

// Real fields the fixed-point writers do not take: not-a-number,
// infinities, magnitudes from 10^9 and more than nine decimals.
void putRealByText(char* field, float value, int width, int decimals);

// A field with width + D <= 10: the digits that fit are below 10^9, so
// 32-bit arithmetic serves, and a scaled magnitude from 2^31 - 1 on cannot
// fit. Otherwise as putFixedField.
template <int D, bool kFieldBlank>
[[gnu::always_inline]] inline void putNarrowReal(char* field, float x, int width) {
  const double magnitude = std::fabs(static_cast<double>(x));
  if (!(magnitude < 1e9)) {  // not-a-number fails the comparison too
    putRealByText(field, x, width, D);
    return;
  }
  const bool negative = std::signbit(x);  // -0.001 gives -0.00
  const int k = width - 1 - D - (negative ? 1 : 0);
  const double scaled = magnitude * static_cast<double>(kPowersOfTenInteger[D]);
  if (k < (D == 0 ? 1 : 0) || !(scaled < 0x1p31 - 1.0)) {
    putAsterisks(field, width);
    return;
  }
  const auto digits = static_cast<std::uint32_t>(static_cast<std::int32_t>((scaled + 0x1p52) - 0x1p52));
  if (digits >= static_cast<std::uint32_t>(kPowersOfTenInteger[k >= 1 ? k + D : D])) {
    putAsterisks(field, width);
    return;
  }
  constexpr auto kUnit = static_cast<std::uint32_t>(kPowersOfTenInteger[D]);
  char* p = field + width;
  if constexpr (D > 0) p = putDigitsBefore(p, digits % kUnit, D);
  *--p = '.';
  if (k >= 1) p = putNumberBefore(p, digits / kUnit);
  if (negative) *--p = '-';
  blankBefore<kFieldBlank>(field, p);
}

}  // namespace kova::field_text
