// Fixed-column layouts are written by filling a template computed once; the
// records must be the ones the item-by-item writer gives, for every kind of
// value and every layout shape the template accepts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "textio/layout.h"
#include "textio/textio_test_support.h"

namespace kova {
namespace {

using testing::crlf;

struct PlanCase {
  const char* notation;
  const char* kinds;  // one letter per data item: I, F or A
  bool fixed;         // whether the template applies
};

void PrintTo(const PlanCase& c, std::ostream* os) { *os << c.notation; }

// Values for data items, mostly of the item's own kind, sometimes of another
// kind or special (not-a-number, infinities, -0, halves, beyond 10^9), from
// a small deterministic generator.
class Values {
 public:
  FieldValue next(char kind) {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    const auto r = static_cast<std::uint32_t>(state_ >> 33);
    if (kind == 'A' || r % 17 == 0) return texts_[r % 4];
    if (kind == 'I' && r % 5 != 0) return static_cast<std::int32_t>(r % 3 == 0 ? r : r % 20000) * (r % 2 == 0 ? 1 : -1);
    switch (r % 11) {
      case 0: return std::numeric_limits<float>::quiet_NaN();
      case 1: return r % 2 == 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
      case 2: return -0.0f;
      case 3: return static_cast<float>(r % 1000) / 8.0f;
      case 4: return static_cast<float>(r) * 1.0e3f;
      default: {
        float unit = static_cast<float>(r >> 8) / 16777216.0f;
        float scale = std::pow(10.0f, static_cast<float>(static_cast<int>(r % 9) - 3));
        return (r % 2 == 0 ? 1.0f : -1.0f) * unit * scale;
      }
    }
  }

 private:
  std::uint64_t state_ = 42;
  const char* texts_[4] = {"", "AB", "A TEXT LONGER THAN TWENTY CHARACTERS", "SEATTLE"};
};

class FixedColumns : public ::testing::TestWithParam<PlanCase> {};

TEST_P(FixedColumns, TemplateGivesTheItemByItemRecords) {
  const PlanCase& c = GetParam();
  const Layout layout(c.notation);
  EXPECT_EQ(layout.hasFixedColumns(), c.fixed);
  Values values;
  for (int round = 0; round < 2000; ++round) {
    std::vector<FieldValue> list;
    for (const char* k = c.kinds; *k != '\0'; ++k) list.push_back(values.next(*k));
    std::string planned = "kept ";
    layout.format(planned, list);
    std::string walked = "kept ";
    layout.formatItemByItem(walked, list);
    ASSERT_EQ(planned, walked) << c.notation << ", round " << round;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, FixedColumns,
    ::testing::Values(
        // The daily record and its station trailer.
        PlanCase{"(2X,3I4,6F6.2)", "IIIFFFFFF", true},
        PlanCase{R"((2X,3I4,4F6.1,F6.2,F6.1,T80,A20,2X,"LAT=",F7.2,2X,"LONG=",F7.2,2X,"ELEV=",F7.1," m",2X,"Y-M-D",2X,3I5))",
                 "IIIFFFFFFAFFFIII", true},
        // Year table rows and the month header of two records.
        PlanCase{"(1X,A4,13F9.2,2X,A4)", "AFFFFFFFFFFFFFA", true}, PlanCase{"(1X,A4,12F9.3,11X,A4)", "AFFFFFFFFFFFFA", true},
        PlanCase{R"((59X,I4,/,T11,"JAN",6X,"FEB",6X," YR"))", "I", true},
        // Only literals and record ends; trailing skips add nothing.
        PlanCase{R"((/,1X,"HEADING",/))", "", true}, PlanCase{"(I3,5X)", "I", true}, PlanCase{"(F0.0,I0,2X,I0)", "FII", true},
        // Tabs backwards into free columns, and fields written right of a gap.
        PlanCase{R"((T20,I3,T5,"AT 5",T40,F8.3))", "IF", true}, PlanCase{"(F12.0,F10.9,F3.1,F1.0,I1,I11)", "FFFFII", true},
        // Not fixed: A without width, and items on the same columns.
        PlanCase{"(I4,A)", "IA", false}, PlanCase{R"((I4,T2,"XY"))", "I", false}, PlanCase{"(T5,F6.2,T1,I6)", "FI", false}));

// Numbers handed to write() one by one go straight into the template; the
// file must hold what format() gives for the same values, whatever the
// value and item kinds.
TEST(FixedColumns, NumbersWrittenStraightGiveTheFormattedRecords) {
  testing::ScratchDirectory dir("plan-typed");
  const Layout daily("(2X,3I4,6F6.2)");
  const Layout mixed("(I5,F6.2,I3,F12.0,F10.9,F3.1,F1.0,I1,I11,F5.0)");
  Values values;
  auto real = [&](char kind) {
    FieldValue v = values.next(kind);
    return v.kind() == FieldValue::Kind::kReal ? v.real() : static_cast<float>(v.integer());
  };
  auto integer = [&] {
    FieldValue v = values.next('I');
    return v.kind() == FieldValue::Kind::kInteger ? v.integer() : std::int32_t{-7};
  };
  std::string expected;
  {
    OutputFile out;
    out.open(dir.file("typed.txt"));
    for (int round = 0; round < 3000; ++round) {
      const std::int32_t y = integer(), m = integer(), d = integer();
      const float r[6] = {real('F'), real('F'), real('F'), real('F'), real('F'), real('F')};
      daily.write(out, y, m, d, r[0], r[1], r[2], r[3], r[4], r[5]);
      const FieldValue list[] = {y, m, d, r[0], r[1], r[2], r[3], r[4], r[5]};
      daily.format(expected, list);
      // Reals into I items and integers into F items, narrow and wide fields.
      const float a = real('F'), c = real('F'), f = real('F'), g = real('F'), h = real('F');
      const std::int32_t b = integer(), e = integer(), i = integer(), j = integer(), k = integer();
      mixed.write(out, a, b, c, e, f, g, h, i, j, k);
      const FieldValue list2[] = {a, b, c, e, f, g, h, i, j, k};
      mixed.format(expected, list2);
    }
  }
  ASSERT_EQ(dir.read("typed.txt"), expected);
}

// Reals and integers of the fields write() puts without a call (I items,
// F items of one or two decimals), at the edges that matter: signs, -0,
// rounding ties, values that just fit and just overflow into asterisks,
// magnitudes below 1 that lose their zero, and the text path beyond 10^9.
// Each layout's file must hold the item-by-item walk's records.
TEST(FixedColumns, InlineFieldsGiveTheItemByItemRecords) {
  testing::ScratchDirectory dir("plan-inline");
  const std::vector<float> reals = {
      0.0f,    -0.0f,     0.005f,  -0.005f,  0.015f,   0.125f,  -0.125f,  0.25f,    2.5f,     -2.5f,
      0.05f,   -0.05f,    0.95f,   9.995f,   -9.995f,  99.99f,  99.995f,  999.99f,  999.995f, -99.99f,
      -99.995f, 1000.0f,  -1000.0f, 0.004f,  -0.004f,  0.5f,    -0.5f,    0.45f,    1.0e9f,   -1.0e9f,
      4.0e8f,  21474836.0f, 21474838.0f, 1.0e-30f, -1.0e-30f, std::numeric_limits<float>::quiet_NaN(),
      std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), 12.345f, -0.9999f};
  const std::vector<std::int32_t> integers = {0, 1, -1, 9, -9, 999, -999, 1000, 9999, -9999, 10000,
                                              2147483647, -2147483647 - 1};
  // Two values per layout: an integer field, then a real field.
  const char* notations[] = {"(2X,I4,F6.2)", "(I3,F6.1)", "(I1,F3.2)", "(I2,F4.1)", "(I5,F8.2)",
                             "(I9,F9.1)", "(I4,F2.1)", "(I4,F1.1)", "(I4,F4.2)", "(I12,F12.2)"};
  for (const char* notation : notations) {
    const Layout layout(notation);
    ASSERT_TRUE(layout.hasFixedColumns()) << notation;
    std::string expected;
    {
      OutputFile out;
      out.open(dir.file("inline.txt"));
      for (size_t i = 0; i < std::max(reals.size(), integers.size()) * 3; ++i) {
        const std::int32_t n = integers[i % integers.size()];
        const float x = reals[i % reals.size()];
        layout.write(out, n, x);
        const FieldValue list[] = {n, x};
        layout.formatItemByItem(expected, list);
      }
    }
    EXPECT_EQ(dir.read("inline.txt"), expected) << notation;
  }
}

TEST(FixedColumns, OtherValueCountsAreWrittenItemByItem) {
  const Layout layout("(1X,I3,F6.2)");
  ASSERT_TRUE(layout.hasFixedColumns());
  const FieldValue three[] = {std::int32_t{1}, 2.5f, std::int32_t{7}};
  EXPECT_EQ(layout.format(three), crlf({"   1  2.50", "   7"}));  // reverted for the third value
  const FieldValue one[] = {std::int32_t{1}};
  EXPECT_EQ(layout.format(one), crlf({"   1"}));  // ends at the first item without a value
}

TEST(FixedColumns, RecordsLongerThanTheStackBufferAreWrittenWhole) {
  testing::ScratchDirectory dir("plan-long");
  const Layout layout("(A300,A300)");
  ASSERT_TRUE(layout.hasFixedColumns());
  {
    OutputFile out;
    out.open(dir.file("long.txt"));
    layout.write(out, "LEFT", "RIGHT");
  }
  EXPECT_EQ(dir.read("long.txt"), crlf({std::string(296, ' ') + "LEFT" + std::string(295, ' ') + "RIGHT"}));
}

// The in-place writers give the appended fields' text for widths and
// decimal counts around the fast path's limits.
TEST(FieldWriters, InPlaceMatchesPrintfBasedText) {
  std::vector<float> values = {0.0f,      -0.0f,     0.5f,       -0.5f,       0.04f,       -0.04f,      9.995f,
                                99.995f,   999.996f,  -999.99f,   123456.78f,  999999936.0f, 1.0e9f,     -1.0e9f,
                                4.5e6f,    4.6e6f,    16777216.f, 0.0049999f,  1.0e-30f,    2.5f,        3.5f,
                                21474836.0f, 21474838.0f, -2147483.6f, 0.125f, 99999.995f};
  for (int k = 0; k < 200; ++k) values.push_back(static_cast<float>(k * k * k) / 7.0f * (k % 2 == 0 ? 1.0f : -1.0f));
  for (float v : values)
    for (int width = 1; width <= 14; ++width)
      for (int d = 0; d <= 11; ++d) {
        std::string appended;
        appendReal(appended, v, width, d);
        ASSERT_EQ(appended.size(), static_cast<size_t>(width));
        char field[32];
        std::memset(field, '#', sizeof field);
        putReal(field + 1, v, width, d);
        EXPECT_EQ(field[0], '#');
        EXPECT_EQ(field[width + 1], '#') << v << " F" << width << "." << d;
        EXPECT_EQ(std::string(field + 1, static_cast<size_t>(width)), appended) << v << " F" << width << "." << d;
        // A layout's own field writer (narrow fields have their own) agrees.
        const Layout layout("(F" + std::to_string(width) + "." + std::to_string(d) + ")");
        const FieldValue one[] = {v};
        EXPECT_EQ(layout.format(one), appended + "\r\n") << v << " F" << width << "." << d;
        // Wide enough, the text is printf's of the exact value.
        char expected[64];
        const int n = std::snprintf(expected, sizeof expected, d == 0 ? "%.*f." : "%.*f", d, static_cast<double>(v));
        if (n <= width) {
          EXPECT_EQ(appended, std::string(static_cast<size_t>(width - n), ' ') + expected)
              << v << " F" << width << "." << d;
        }
      }
  const std::int32_t integers[] = {0, 7, -7, 99999, -99999, 2147483647, -2147483647 - 1};
  for (std::int32_t v : integers)
    for (int width = 1; width <= 12; ++width) {
      char field[16];
      putInteger(field, v, width);
      const std::string text = std::to_string(v);
      const std::string expected = text.size() > static_cast<size_t>(width)
                                       ? std::string(static_cast<size_t>(width), '*')
                                       : std::string(static_cast<size_t>(width) - text.size(), ' ') + text;
      EXPECT_EQ(std::string(field, static_cast<size_t>(width)), expected) << v << " I" << width;
    }
}

}  // namespace
}  // namespace kova
