#include "textio/compiled_layout.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <vector>

#include "textio/layout.h"
#include "textio/memory_file_system.h"

namespace kova {
namespace {

// Numbers at every edge of the field rules: signs and negative zero,
// rounding ties, fields just full and just overflowing, not-a-number,
// infinities and magnitudes the fixed-point digits do not take.
std::vector<float> edgeReals() {
  std::vector<float> v = {0.0f,     -0.0f,   0.004f,  0.005f,  0.015f,  0.025f,   0.125f,    -0.004f, -0.005f,
                          0.05f,    0.25f,   0.95f,   -0.95f,  9.995f,  9.95f,    99.95f,    99.994f, 99.995f,
                          -99.99f,  -99.995f, -9.995f, 999.99f, 999.994f, 999.995f, 1000.0f,  -999.9f, 12.345f,
                          9999.95f, 99999.9f, 2.5e5f,  1e9f,    -1e9f,   3e38f,    1e-40f,   -1e-40f,
                          std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity()};
  std::mt19937 random(20261222);
  std::uniform_real_distribution<float> small(-1100.0f, 1100.0f);
  for (int i = 0; i < 20000; ++i) v.push_back(small(random));
  for (int i = 0; i < 20000; ++i) v.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(random())));
  // Ties of two decimals, above and below, in each of their binary forms.
  for (int k = -100000; k <= 100000; k += 7) {
    const float tie = (static_cast<float>(k) + 0.5f) / 100.0f;
    v.push_back(tie);
    v.push_back(std::nextafter(tie, 0.0f));
  }
  return v;
}

std::vector<std::int32_t> edgeIntegers() {
  std::vector<std::int32_t> v = {0, 1, -1, 9, -9, 10, 99, -99, 100, 999, -999, 1000, 9999, -9999, 10000, 2012,
                                 123456, std::numeric_limits<std::int32_t>::max(),
                                 std::numeric_limits<std::int32_t>::min()};
  for (std::int32_t k = -1200; k <= 12000; k += 13) v.push_back(k);
  return v;
}

TEST(CompiledLayout, GivesTheRecordsOfLayout) {
  static constexpr CompiledLayout<"(2X,3I4,6F6.2)"> kDaily;
  // One field of every writer: table fields (F5.1, F6.2), other narrow ones
  // (F4.2, F7.2, F3.1), the general text (F12.3, F8.0) and integers of
  // other widths, with literals, T and a group.
  static constexpr CompiledLayout<R"((I1,I3,F4.2,F5.1,1X,"=",F7.2,T25,F3.1,2(F12.3),F8.0,I6))"> kMixed;
  const Layout daily(kDaily.notation());
  const Layout mixed(kMixed.notation());
  const std::vector<float> reals = edgeReals();
  const std::vector<std::int32_t> integers = edgeIntegers();
  for (size_t i = 0; i < reals.size(); ++i) {
    const std::int32_t n = integers[i % integers.size()];
    const std::int32_t m = integers[(i * 7 + 3) % integers.size()];
    const float a = reals[i], b = reals[(i * 31 + 1) % reals.size()], c = reals[(i * 17 + 5) % reals.size()];
    const std::string wantDaily = daily.formatValues(n, m, std::int32_t{31}, a, b, c, -a, b * 0.5f, 4.0f);
    const std::string gotDaily = kDaily.format(n, m, std::int32_t{31}, a, b, c, -a, b * 0.5f, 4.0f);
    ASSERT_EQ(gotDaily, wantDaily) << "value " << i;
    const std::string wantMixed = mixed.formatValues(n, m, a, b, c, a, b, c, a, m);
    const std::string gotMixed = kMixed.format(n, m, a, b, c, a, b, c, a, m);
    ASSERT_EQ(gotMixed, wantMixed) << "value " << i;
  }
}

// Where a record ends: blanks skipped after the last field are not written,
// a literal's blanks are, and T moves on over skipped columns.
TEST(CompiledLayout, EndsTheRecordWhereLayoutDoes) {
  static constexpr CompiledLayout<"(I4,2X)"> kTrailingSkip;
  static constexpr CompiledLayout<R"((I2,"  "))"> kTrailingLiteral;
  static constexpr CompiledLayout<"(2X,I4,T12,F5.1,3X)"> kTab;
  EXPECT_EQ(kTrailingSkip.format(std::int32_t{7}), Layout(kTrailingSkip.notation()).formatValues(std::int32_t{7}));
  EXPECT_EQ(kTrailingSkip.format(std::int32_t{7}), "   7\r\n");
  EXPECT_EQ(kTrailingLiteral.format(std::int32_t{7}),
            Layout(kTrailingLiteral.notation()).formatValues(std::int32_t{7}));
  EXPECT_EQ(kTab.format(std::int32_t{7}, 2.5f), Layout(kTab.notation()).formatValues(std::int32_t{7}, 2.5f));
  EXPECT_EQ(kTab.format(std::int32_t{7}, 2.5f), "     7       2.5\r\n");
}

// The notation is read by Layout's parser: quotes of both kinds and
// doubled, letters of either case, blanks, no enclosing parentheses, groups
// repeated and repeated no time, and an empty literal, whose column still
// belongs to the record.
TEST(CompiledLayout, ReadsTheNotationAsLayoutDoes) {
  static constexpr CompiledLayout<R"((i2,'IT''S',1x,"A""B",'"'))"> kQuotes;
  static constexpr CompiledLayout<R"(2 X , 2(I3,"|") ,0(F4.1,"?"), f6.2)"> kBare;
  static constexpr CompiledLayout<R"((I4,3X,""))"> kEmptyLiteral;
  const std::int32_t n = 42;
  EXPECT_EQ(kQuotes.format(n), Layout(kQuotes.notation()).formatValues(n));
  EXPECT_EQ(kQuotes.format(n), "42IT'S A\"B\"\r\n");
  EXPECT_EQ(kBare.format(n, -n, 2.5f), Layout(kBare.notation()).formatValues(n, -n, 2.5f));
  EXPECT_EQ(kBare.format(n, -n, 2.5f), "   42|-42|  2.50\r\n");
  EXPECT_EQ(kEmptyLiteral.format(n), Layout(kEmptyLiteral.notation()).formatValues(n));
  EXPECT_EQ(kEmptyLiteral.format(n), "  42   \r\n");
}

// What a compiled layout does not take stops the compiler; the same walk
// run here throws instead, for the parser's mistakes and for its own.
TEST(CompiledLayout, RefusesWhatItDoesNotTake) {
  for (const char* notation : {"(I4,A4)", "(I4,A)", "(I2,/,I2)", "(I4,T3,I2)", "(T0,I2)", "(I0)", "(F0.1)",
                               "(I4", "(F6)", "(2\"A\")", "(3T5,I2)"}) {
    EXPECT_THROW(compiled_layout::sizesOf(notation), std::invalid_argument) << notation;
  }
  // T on over columns only skipped is taken.
  EXPECT_EQ(compiled_layout::sizesOf("(I4,5X,T7,I2)").length, 8);
}

TEST(CompiledLayout, WritesIntoTheFileBufferAndAcrossItsEnd) {
  static constexpr CompiledLayout<"(2X,3I4,6F6.2)"> kDaily;
  const Layout daily(kDaily.notation());
  MemoryFileSystem files;
  OutputFile out;
  out.open("RUN.DLY", files);
  std::string expected;
  for (std::int32_t day = 0; day < 3000; ++day) {  // more than one 64 KiB buffer
    const float x = static_cast<float>(day) * 0.37f - 500.0f;
    kDaily.write(out, std::int32_t{1990}, std::int32_t{1}, day, x, -x, x * 0.5f, 1.0f, 2.0f, 3.0f);
    expected += daily.formatValues(std::int32_t{1990}, std::int32_t{1}, day, x, -x, x * 0.5f, 1.0f, 2.0f, 3.0f);
  }
  out.close();
  EXPECT_EQ(files.content("RUN.DLY"), expected);
}

}  // namespace
}  // namespace kova
