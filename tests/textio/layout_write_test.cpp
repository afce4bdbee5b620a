// Writing rules of record layouts: number, text and position items, running out of
// values, format reversion, record ends; plus the layouts the program writes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "textio/layout.h"
#include "textio/textio_test_support.h"

namespace kova {
namespace {

using testing::blanks;
using testing::crlf;

// Puts one item between parentheses and formats a single value with it, so the result is a whole
// record with its record end, and callers compare it with crlf({...}). The item is pasted in as
// text, so it may also be a short list such as "5X,A12".
std::string formatOne(const std::string& item, const FieldValue& value) {
  const Layout layout("(" + item + ")");
  // format takes a sequence of values, hence the array of one.
  const FieldValue values[] = {value};
  return layout.format(values);
}

// ---------------------------------------------------------------- Fw.d

struct RealCase {
  float value;
  const char* item;
  const char* field;  // without the record end
};

// GoogleTest finds PrintTo by argument-dependent lookup and uses it to describe a failing
// parameter, so it has to stay in the same namespace as the struct. Without it the report would
// show the raw bytes of the case.
void PrintTo(const RealCase& c, std::ostream* os) { *os << c.item << " of " << c.value; }

class RealField : public ::testing::TestWithParam<RealCase> {};

// Checks each row by two routes: through a parsed Layout, where the record end is added, and
// through a direct call of appendReal, where it is not. A difference between notation parsing and
// number writing therefore shows up as one failing expectation and one passing one.
TEST_P(RealField, IsRightJustifiedRoundedOrAsterisks) {
  const RealCase& c = GetParam();
  EXPECT_EQ(formatOne(c.item, c.value), crlf({c.field}));
  // The helper the layout uses gives the same field.
  std::string direct;
  // Splits "Fw.d" by hand, independently of the layout parser. In "F25.1" the point is at index 3,
  // so substr(1, 2) gives the width 25 and substr(4) the decimals 1. Rows of this table must be a
  // bare F item with a point: a prefix such as "5X," or a missing point makes std::stoi throw.
  const Layout::Item parsed = [&] {
    const std::string s = c.item;
    const size_t point = s.find('.');
    return Layout::Item(Layout::Item::Kind::kReal, std::stoi(s.substr(1, point - 1)), std::stoi(s.substr(point + 1)));
  }();
  // appendReal adds to the end of the string, so direct has to start empty for the comparison with
  // the bare field to hold.
  appendReal(direct, c.value, parsed.width, parsed.decimals);
  EXPECT_EQ(direct, c.field);
}

const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Rules, RealField,
    ::testing::Values(
        // Cases worth pinning from the record rules.
        RealCase{0.5f, "F6.2", "  0.50"}, RealCase{-0.5f, "F6.2", " -0.50"}, RealCase{1234.5f, "F6.2", "******"},
        RealCase{12.0f, "F6.0", "   12."}, RealCase{99999.0f, "F5.0", "*****"},
        // d = 0: the point ends the number and counts in the width.
        RealCase{123.0f, "F4.0", "123."}, RealCase{123.0f, "F3.0", "***"}, RealCase{9999.0f, "F5.0", "9999."},
        RealCase{-12.0f, "F4.0", "-12."}, RealCase{-12.0f, "F3.0", "***"}, RealCase{0.0f, "F4.0", "  0."},
        RealCase{12.7f, "F6.0", "   13."}, RealCase{-12.7f, "F6.0", "  -13."},
        // Rounding to d digits.
        RealCase{12.345f, "F6.2", " 12.35"},  // the float is 12.3450002...
        RealCase{1.005f, "F5.2", " 1.00"},    // the float is 1.00499999...
        RealCase{-11.25f, "F6.2", "-11.25"}, RealCase{0.8f, "F6.2", "  0.80"}, RealCase{4.0f, "F6.2", "  4.00"},
        RealCase{3.14159f, "F7.3", "  3.142"}, RealCase{0.75f, "F7.3", "  0.750"}, RealCase{1.0f, "F4.0", "  1."},
        RealCase{45.5f, "F7.2", "  45.50"}, RealCase{-93.25f, "F7.2", " -93.25"}, RealCase{300.0f, "F7.1", "  300.0"},
        // Exact halves are rounded as printf rounds the exact binary value
        // (to even), as docs/behaviour-choices.md records.
        RealCase{0.125f, "F5.2", " 0.12"}, RealCase{0.375f, "F5.2", " 0.38"}, RealCase{2.5f, "F3.0", " 2."},
        RealCase{3.5f, "F3.0", " 4."}, RealCase{-2.5f, "F4.0", " -2."}, RealCase{0.5f, "F3.0", " 0."},
        RealCase{1.5f, "F3.0", " 2."},
        // Rounding up that no longer fits gives asterisks.
        RealCase{999.996f, "F6.2", "******"}, RealCase{999.994f, "F6.2", "999.99"}, RealCase{99.995f, "F5.2", "*****"},
        RealCase{-999.99f, "F7.2", "-999.99"}, RealCase{-999.99f, "F6.2", "******"}, RealCase{9.96f, "F3.1", "***"},
        RealCase{9.94f, "F3.1", "9.9"},
        // A magnitude below 1 has its 0 before the point only when it fits.
        RealCase{0.5f, "F4.2", "0.50"}, RealCase{0.5f, "F3.2", ".50"}, RealCase{0.5f, "F2.2", "**"},
        RealCase{-0.5f, "F5.2", "-0.50"}, RealCase{-0.5f, "F4.2", "-.50"}, RealCase{-0.5f, "F3.2", "***"},
        RealCase{0.04f, "F3.1", "0.0"}, RealCase{0.04f, "F2.1", ".0"}, RealCase{-0.04f, "F3.1", "-.0"},
        RealCase{0.999f, "F4.2", "1.00"}, RealCase{0.5f, "F4.4", "****"}, RealCase{0.5f, "F5.4", ".5000"},
        // With d = 0 that 0 is the only digit: it stays, or the field is asterisks.
        RealCase{0.4f, "F2.0", "0."}, RealCase{0.4f, "F1.0", "*"}, RealCase{-0.4f, "F3.0", "-0."},
        RealCase{-0.4f, "F2.0", "**"},
        // Negative values that round to zero keep their sign (see docs/behaviour-choices.md).
        RealCase{-0.001f, "F6.2", " -0.00"}, RealCase{-0.004f, "F5.2", "-0.00"}, RealCase{-0.004f, "F4.2", "-.00"},
        RealCase{-0.0f, "F6.2", " -0.00"}, RealCase{0.0f, "F6.2", "  0.00"}, RealCase{0.0f, "F3.2", ".00"},
        // Large magnitudes: the exact binary value, or asterisks.
        RealCase{1e20f, "F25.1", "  100000002004087734272.0"}, RealCase{1e10f, "F6.2", "******"},
        RealCase{std::numeric_limits<float>::max(), "F9.2", "*********"},
        RealCase{-std::numeric_limits<float>::max(), "F12.0", "************"},
        RealCase{16777216.0f, "F9.0", "16777216."}, RealCase{1.0e-10f, "F6.2", "  0.00"},
        // Not-a-number and infinities, right-justified (see docs/behaviour-choices.md).
        RealCase{kNaN, "F6.2", "   NaN"}, RealCase{kNaN, "F3.0", "NaN"}, RealCase{kNaN, "F2.1", "**"},
        RealCase{kInf, "F6.2", "   Inf"}, RealCase{-kInf, "F6.2", "  -Inf"}, RealCase{kInf, "F8.2", "     Inf"},
        RealCase{kInf, "F9.2", " Infinity"}, RealCase{-kInf, "F9.2", "-Infinity"},
        RealCase{kInf, "F12.3", "    Infinity"}, RealCase{-kInf, "F3.0", "***"}, RealCase{kInf, "F2.0", "**"}));

// Exercises fields far longer than usual numbers need, where a fixed-size digit buffer would be
// too small. 3.0e38 has 39 digits before the point, so with 70 decimals the number takes 39 + 1 +
// 70 = 110 columns and gets ten blanks in front.
TEST(RealField, LargeDecimalCountsDoNotOverflow) {
  std::string out;
  appendReal(out, 3.0e38f, 120, 70);
  ASSERT_EQ(out.size(), 120u);
  // The last 71 characters are the point and its 70 decimals. They are zeros because a float of
  // this size has no fractional part.
  EXPECT_EQ(out.substr(out.size() - 71), "." + std::string(70, '0'));
  out.clear();
  // The number fills the width exactly. One more decimal would turn the field into asterisks.
  appendReal(out, -3.0e38f, 120, 79);  // 1 + 39 + 1 + 79 columns
  EXPECT_EQ(out.size(), 120u);
  // With no padding left, the sign stands in the first column.
  EXPECT_EQ(out[0], '-');
}

// A width of 0 must add nothing, neither digits nor asterisks, for an ordinary number, a NaN and
// an integer. The buffer starts as "x" so that a call which clears or replaces it is noticed as
// well.
TEST(RealField, ZeroWidthWritesNothing) {
  std::string out = "x";
  appendReal(out, 1.0f, 0, 0);
  appendReal(out, kNaN, 0, 0);
  appendInteger(out, 5, 0);
  EXPECT_EQ(out, "x");
}

// An integer value under an F item is written as a real: 7 under F6.2 becomes "7.00" with two
// blanks in front, and -3 under F4.0 keeps the closing point as " -3.".
TEST(RealField, IntegerValueIsConverted) {
  EXPECT_EQ(formatOne("F6.2", std::int32_t{7}), crlf({"  7.00"}));
  EXPECT_EQ(formatOne("F4.0", std::int32_t{-3}), crlf({" -3."}));
}

// ---------------------------------------------------------------- Iw

struct IntegerCase {
  std::int32_t value;
  const char* item;
  const char* field;
};

void PrintTo(const IntegerCase& c, std::ostream* os) { *os << c.item << " of " << c.value; }

class IntegerField : public ::testing::TestWithParam<IntegerCase> {};

// Goes through the layout alone; appendInteger is called directly in the zero-width test above.
TEST_P(IntegerField, IsRightJustifiedOrAsterisks) {
  const IntegerCase& c = GetParam();
  EXPECT_EQ(formatOne(c.item, c.value), crlf({c.field}));
}

// The minus sign uses a column: -999 fits I4, but -1000 needs five and gives four asterisks. The
// smallest int32 takes eleven columns, so I11 holds it and I10 does not. That value also guards
// against writing a negative number by negating it first, since its magnitude does not fit in an
// int32. Zero is written as a single digit, never as an empty field.
INSTANTIATE_TEST_SUITE_P(
    Rules, IntegerField,
    ::testing::Values(IntegerCase{7, "I2", " 7"}, IntegerCase{123, "I2", "**"}, IntegerCase{-5, "I2", "-5"},
                      IntegerCase{-10, "I2", "**"}, IntegerCase{0, "I1", "0"}, IntegerCase{0, "I3", "  0"},
                      IntegerCase{10, "I1", "*"}, IntegerCase{1990, "I4", "1990"}, IntegerCase{12345, "I4", "****"},
                      IntegerCase{-999, "I4", "-999"}, IntegerCase{-1000, "I4", "****"},
                      IntegerCase{2147483647, "I10", "2147483647"}, IntegerCase{2147483647, "I9", "*********"},
                      IntegerCase{std::numeric_limits<std::int32_t>::min(), "I11", "-2147483648"},
                      IntegerCase{std::numeric_limits<std::int32_t>::min(), "I10", "**********"},
                      IntegerCase{42, "I12", "          42"}, IntegerCase{7, "I8", "       7"}));

// Has no item member because the test fixes the item at I5, which is why the asterisk rows are
// five characters long.
struct RealInIntegerCase {
  float value;
  const char* field;
};

class RealValueInIntegerField : public ::testing::TestWithParam<RealInIntegerCase> {};

// The fraction is cut off, not rounded: 7.9 gives 7 and -7.9 gives -7. The result is then an
// ordinary integer, so -0.5 becomes a plain 0, whereas an F item keeps the sign of a negative
// value that rounds to zero.
TEST_P(RealValueInIntegerField, TruncatesTowardZeroOrWritesAsterisks) {
  EXPECT_EQ(formatOne("I5", GetParam().value), crlf({GetParam().field}));
}

// NaN, the infinities and magnitudes such as 3.0e9, which is above 2147483647, have no int32
// value, and a plain cast of them is undefined behaviour in C++. They have to be caught before the
// conversion and written as asterisks.
INSTANTIATE_TEST_SUITE_P(Rules, RealValueInIntegerField,
                         ::testing::Values(RealInIntegerCase{7.9f, "    7"}, RealInIntegerCase{-7.9f, "   -7"},
                                           RealInIntegerCase{-0.5f, "    0"}, RealInIntegerCase{kNaN, "*****"},
                                           RealInIntegerCase{kInf, "*****"}, RealInIntegerCase{-kInf, "*****"},
                                           RealInIntegerCase{3.0e9f, "*****"}, RealInIntegerCase{-3.0e9f, "*****"}));

// ---------------------------------------------------------------- Aw, A

struct TextCase {
  const char* text;
  const char* item;
  // The whole record without its end, not just the field, because some rows put X items around the
  // A item.
  const char* record;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.item << " of '" << c.text << "'"; }

class TextField : public ::testing::TestWithParam<TextCase> {};

// A text that is too long loses its right end and never becomes asterisks: "ABC" under A2 is "AB".
// One that is too short gets its blanks on the left, so under A5 it is "  ABC".
TEST_P(TextField, IsPaddedOnTheLeftOrCut) {
  const TextCase& c = GetParam();
  EXPECT_EQ(formatOne(c.item, c.text), crlf({c.record}));
}

// An A without a width takes the length of the text, trailing blanks included, so " X  " stays
// four characters. Blanks inside the value are text and are kept, while the blanks of a closing X
// item are not written: "1X,A5,4X" with "ASTN" gives one blank, then " ASTN", and ends there.
INSTANTIATE_TEST_SUITE_P(
    Rules, TextField,
    ::testing::Values(TextCase{"ABC", "A5", "  ABC"}, TextCase{"ABC", "A3", "ABC"}, TextCase{"ABC", "A2", "AB"},
                      TextCase{"ABC", "A1", "A"}, TextCase{"ABC", "A", "ABC"}, TextCase{"", "A3", "   "},
                      TextCase{"", "A", ""}, TextCase{" X  ", "A", " X  "}, TextCase{" X  ", "A6", "   X  "},
                      TextCase{"ABCDEFGHIJKLMNOP.DAT", "5X,A12", "     ABCDEFGHIJKL"},
                      // A 20-character name (blank-padded) shows its first 12 columns; a
                      // short text is right-justified (w > L).
                      TextCase{"S.DAT               ", "5X,A12", "     S.DAT       "},
                      TextCase{"S.DAT", "5X,A12", "            S.DAT"}, TextCase{"ASTN", "1X,A5,4X", "  ASTN"}));

// ---------------------------------------------------------------- layouts

struct LayoutCase {
  // Serves the failure message; the check itself does not use it.
  const char* name;
  const char* notation;
  std::vector<FieldValue> values;
  // The complete output, with a record end after each record, as crlf builds it.
  std::string expected;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name << ": " << c.notation; }

class LayoutWrite : public ::testing::TestWithParam<LayoutCase> {};

// Runs each row through both forms of format: the one that returns a new string and the one that
// appends to a given buffer. Column positions must count from the start of the current record, not
// of the buffer, or the rows with T items would differ between the two.
TEST_P(LayoutWrite, WritesTheRecords) {
  const LayoutCase& c = GetParam();
  const Layout layout(c.notation);
  EXPECT_EQ(layout.format(c.values), c.expected);
  // format appends to what the buffer holds.
  std::string out = "kept\r\n";
  layout.format(out, c.values);
  EXPECT_EQ(out, "kept\r\n" + c.expected);
}

// Expected text for the kTrailer layout. The numbers fill 2 + 12 + 24 + 6 + 6 = 50 columns, and 29
// blanks bring the record to column 79, so that T80 starts the A20 field right after them. The 17
// blanks that follow belong to the text value itself. TrailerRecordColumns checks these columns
// separately.
std::string trailerRecord() {
  return "  1990   1  15  10.0   5.0  -3.0   0.0  0.80   4.0" + blanks(29) + blanks(17) + "ABC" +
         "  LAT=  45.00  LONG= -93.00  ELEV=  300.0 m  Y-M-D   2022    7    5";
}

// The three leading slashes end three empty records before the heading. The group in parentheses
// is where the layout starts again while values remain, so the nine I12 fields make one row and
// further rows repeat just the group, without the heading. With the cycle count alone, the slash
// after " CYCLES" still opens a record, which stays empty.
const char* const kSeedReport = R"((/,/,/,1X,"-----GENERATOR SEEDS AFTER",I3," CYCLES",/,(5X,9I12)))";
// Used with five values and with three. With three, the values end at F7.3, so the literal "BTA= "
// before it is still written and the rest of the line is not.
const char* const kWetDry = R"(("WET|DRY PROB MO= ",I2,2X,"PRW(1,2)= ",2F6.3,2X,"BTA= ",F7.3,2X,"RAIN DAYS= ",F5.2))";
// The slash does not need a value. With three values the second line is still started and its
// label written, and output stops at F7.3.
const char* const kNegativeStatistics =
    R"((5X,"NEG RF STDV OR SKCF MO= ",I2,2X,"RST(2,3)= ",2F6.3,/,5X,"RF GEN W MOD EXP FN, EXPK= ",F7.3))";
// T80 is an absolute column, so the text field and everything after it keep their place however
// much the number fields in front take up.
const char* const kTrailer =
    R"((2X,3I4,4F6.1,F6.2,F6.1,T80,A20,2X,"LAT=",F7.2,2X,"LONG=",F7.2,2X,"ELEV=",F7.1," m",2X,"Y-M-D",2X,3I5))";

// Each name is padded to four characters, matching A4, so a name fills its field exactly and no
// extra blanks are added.
const char* const kVariableNames[15] = {" TMX", " TMN", " RAD", "PRCP", "SNOF", "WSPD", "RHUM", "  EI",
                                        "DAYP", "DAYW", "HRLT", "ALPH", "SDMX", "SDMN", "TEMP"};

std::vector<FieldValue> variableNames() { return {std::begin(kVariableNames), std::end(kVariableNames)}; }

std::vector<FieldValue> seedValues() {
  std::vector<FieldValue> v = {std::int32_t{5}};
  for (std::int32_t s : {1234567, 987654321, 42, 2147483647, 1, 55555555, 606060, 7, 888888888}) v.emplace_back(s);
  for (std::int32_t k = 1; k <= 9; ++k) v.emplace_back(k);
  return v;
}

// Multiples of 1.25 from 1.25 to 15.00. They are exact in binary, so two decimals show them
// without any rounding.
std::vector<FieldValue> twelveReals() {
  std::vector<FieldValue> v;
  for (int k = 1; k <= 12; ++k) v.emplace_back(static_cast<float>(k) * 1.25f);
  return v;
}

// One blank and four characters for each of the 15 names, 75 columns in all. The layout has room
// for 20: at the sixteenth round its 1X only moves the position, and A4 finds no value, so nothing
// is added after the last name.
std::string namesLine() {
  std::string s;
  for (const char* n : kVariableNames) s += std::string(" ") + n;
  return s;
}

// X and T move the position without writing; the gap is filled with blanks once something is
// written beyond it. (T5,"AB",T1,"X") puts AB in columns 5 and 6, then X in column 1, giving "X
// AB". When values remain at the end, a new record begins at the last top-level group with its
// repeat count: (I2,(I3),(I4)) with 1 to 5 writes " 1  2   3", then "   4" and "   5" through
// (I4). When values run out, output goes on up to the next data item.
INSTANTIATE_TEST_SUITE_P(
    Rules, LayoutWrite,
    ::testing::Values(
        // Positions and record ends (writing rules 7 and 8).
        LayoutCase{"slash then tab", R"((/,T10,"X"))", {}, crlf({"", blanks(9) + "X"})},
        LayoutCase{"page mark is an ordinary character", R"(("1"))", {}, crlf({"1"})},
        LayoutCase{"record ends at last written character", R"((I3,8X))", {std::int32_t{1}}, crlf({"  1"})},
        LayoutCase{"trailing X after a literal", R"(("AB",5X))", {}, crlf({"AB"})},
        LayoutCase{"only X", "(8X)", {}, crlf({""})},
        LayoutCase{"T80 then A20 fills with blanks", "(T80,A20)", {"NAME"}, crlf({blanks(79) + blanks(16) + "NAME"})},
        LayoutCase{"T back overwrites", R"((T5,"AB",T1,"X"))", {}, crlf({"X   AB"})},
        LayoutCase{"T back over a part", R"(("ABCDEF",T3,"xy"))", {}, crlf({"ABxyEF"})},
        LayoutCase{"T left of end adds nothing", R"((T10,"AB",T2))", {}, crlf({blanks(9) + "AB"})},
        LayoutCase{"X after T", R"((T3,2X,"Z"))", {}, crlf({"    Z"})},
        LayoutCase{"T1 at start", R"((T1,"A"))", {}, crlf({"A"})},
        LayoutCase{"nX counts", R"((1X,"A",3X,"B"))", {}, crlf({" A   B"})},
        LayoutCase{"X without count", R"((X,"A"))", {}, crlf({" A"})},
        LayoutCase{"k slashes", R"(("A",3/,"B"))", {}, crlf({"A", "", "", "B"})},
        LayoutCase{"leading and trailing slash", R"((/,"A",/))", {}, crlf({"", "A", ""})},
        LayoutCase{"empty layout", "()", {}, crlf({""})},
        LayoutCase{"data item with no values", "(I4)", {}, crlf({""})},
        LayoutCase{"literal kinds and doubled quotes", R"(('IT''S',1X,"A""B",'"'))", {}, crlf({"IT'S A\"B\""})},
        LayoutCase{"lower case items", "(2x,i3,f5.1,a3)", {std::int32_t{4}, 2.5f, "ab"}, crlf({"    4  2.5 ab"})},
        LayoutCase{"without enclosing parentheses", "5X,2I3", {std::int32_t{1}, std::int32_t{2}},
                   crlf({"       1  2"})},
        LayoutCase{"blanks between items", "( 2X , I3 , F5.1 )", {std::int32_t{4}, 2.5f}, crlf({"    4  2.5"})},
        // Values running out (writing rule 5).
        LayoutCase{"literal after the last value", R"((I2,".",I2))", {std::int32_t{5}}, crlf({" 5."})},
        LayoutCase{"all values given", R"((I2,".",I2))", {std::int32_t{5}, std::int32_t{6}}, crlf({" 5. 6"})},
        LayoutCase{"stops before the first data item", R"(("A",I2,"B"))", {}, crlf({"A"})},
        LayoutCase{"slash after the last value", R"((I2,/,"X",I2))", {std::int32_t{1}}, crlf({" 1", "X"})},
        LayoutCase{"T and X then literal after the last value", R"((I2,T8,"Z",2X,I2,"Q"))", {std::int32_t{1}},
                   crlf({" 1     Z"})},
        LayoutCase{"inside a repeated group", R"((3(I2,";")))", {std::int32_t{1}, std::int32_t{2}},
                   crlf({" 1; 2;"})},
        // Format reversion (writing rule 6).
        LayoutCase{"reversion to the start", "(2I3)",
                   {std::int32_t{1}, std::int32_t{2}, std::int32_t{3}, std::int32_t{4}, std::int32_t{5}},
                   crlf({"  1  2", "  3  4", "  5"})},
        LayoutCase{"reversion to the last top-level group", "(I2,(I3),(I4))",
                   {std::int32_t{1}, std::int32_t{2}, std::int32_t{3}, std::int32_t{4}, std::int32_t{5}},
                   crlf({" 1  2   3", "   4", "   5"})},
        LayoutCase{"reversion takes the group's repeat count", R"((A,2(I2,":")))",
                   {"T", std::int32_t{1}, std::int32_t{2}, std::int32_t{3}, std::int32_t{4}, std::int32_t{5}},
                   crlf({"T 1: 2:", " 3: 4:", " 5:"})},
        LayoutCase{"reversion to an outer group, not a nested one", R"(("H",(I1,2("-",I1))))",
                   {std::int32_t{1}, std::int32_t{2}, std::int32_t{3}, std::int32_t{4}, std::int32_t{5},
                    std::int32_t{6}},
                   crlf({"H1-2-3", "4-5-6"})},
        LayoutCase{"nested repeated groups", R"((2(I1,2("-",I1))))",
                   {std::int32_t{1}, std::int32_t{2}, std::int32_t{3}, std::int32_t{4}, std::int32_t{5},
                    std::int32_t{6}},
                   crlf({"1-2-34-5-6"})},
        LayoutCase{"group with a literal only between values", R"((I1,(",",I1)))",
                   {std::int32_t{1}, std::int32_t{2}, std::int32_t{3}}, crlf({"1,2", ",3"})},
        // The layouts of the program.
        LayoutCase{"daily record", "(2X,3I4,6F6.2)",
                   {std::int32_t{1990}, std::int32_t{3}, std::int32_t{5}, 12.345f, -3.5f, -11.25f, 0.0f, 0.8f, 4.0f},
                   crlf({"  1990   3   5 12.35 -3.50-11.25  0.00  0.80  4.00"})},
        LayoutCase{"daily record with fields too wide", "(2X,3I4,6F6.2)",
                   {std::int32_t{1990}, std::int32_t{3}, std::int32_t{5}, 1000.0f, -100.0f, -99.99f, 0.0f, 0.8f,
                    4.0f},
                   crlf({"  1990   3   5************-99.99  0.00  0.80  4.00"})},
        LayoutCase{"two daily records by reversion", "(2X,3I4,6F6.2)",
                   {std::int32_t{1990}, std::int32_t{3}, std::int32_t{5}, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f,
                    std::int32_t{1990}, std::int32_t{3}, std::int32_t{6}, 1.5f},
                   crlf({"  1990   3   5  1.00  2.00  3.00  4.00  5.00  6.00", "  1990   3   6  1.50"})},
        LayoutCase{"daily record with trailer", kTrailer,
                   {std::int32_t{1990}, std::int32_t{1}, std::int32_t{15}, 10.0f, 5.0f, -3.0f, 0.0f, 0.8f, 4.0f,
                    "                 ABC", 45.0f, -93.0f, 300.0f, std::int32_t{2022}, std::int32_t{7},
                    std::int32_t{5}},
                   crlf({trailerRecord()})},
        LayoutCase{"seed report, 19 values", kSeedReport, seedValues(),
                   crlf({"", "", "", " -----GENERATOR SEEDS AFTER  5 CYCLES",
                         "     " "     1234567   987654321          42  2147483647           1    55555555"
                         "      606060           7   888888888",
                         "     " "           1           2           3           4           5           6"
                         "           7           8           9"})},
        LayoutCase{"seed report, cycles only", kSeedReport, {std::int32_t{0}},
                   crlf({"", "", "", " -----GENERATOR SEEDS AFTER  0 CYCLES", ""})},
        LayoutCase{"wind number not in list", "(T10,A,I8,A)", {"WIND NO = ", std::int32_t{7}, "NOT IN MO WIND LIST FILE"},
                   crlf({blanks(9) + "WIND NO =        7NOT IN MO WIND LIST FILE"})},
        LayoutCase{"wet-dry line with three values ends after BTA= ", kWetDry,
                   {std::int32_t{4}, 0.3f, 0.2f}, crlf({"WET|DRY PROB MO=  4  PRW(1,2)=  0.300 0.200  BTA= "})},
        LayoutCase{"wet-dry line with five values", kWetDry, {std::int32_t{4}, 0.15f, 0.4f, 0.75f, 6.0f},
                   crlf({"WET|DRY PROB MO=  4  PRW(1,2)=  0.150 0.400  BTA=   0.750  RAIN DAYS=  6.00"})},
        LayoutCase{"negative statistics, two lines", kNegativeStatistics, {std::int32_t{11}, -0.5f, 1.25f, 0.9f},
                   crlf({"     NEG RF STDV OR SKCF MO= 11  RST(2,3)= -0.500 1.250",
                         "     RF GEN W MOD EXP FN, EXPK=   0.900"})},
        LayoutCase{"negative statistics without EXPK goes through the slash", kNegativeStatistics,
                   {std::int32_t{11}, -0.5f, 1.25f},
                   crlf({"     NEG RF STDV OR SKCF MO= 11  RST(2,3)= -0.500 1.250",
                         "     RF GEN W MOD EXP FN, EXPK= "})},
        LayoutCase{"humidity line",
                   R"((5X,"RELATIVE HUMIDITY CORRECTED MO= ",I2,2X,"RH= ",F6.2,2X,"TMX= ",F6.2,2X,"TMN= ",F6.2))",
                   {std::int32_t{1}, 0.65f, -2.5f, -12.0f},
                   crlf({"     RELATIVE HUMIDITY CORRECTED MO=  1  RH=   0.65  TMX=  -2.50  TMN= -12.00"})},
        LayoutCase{"missing days", R"((5X,"# MISSING DAYS--TEMP= ",I8,2X,"PRCP= ",I8))", {std::int32_t{0}, std::int32_t{0}},
                   crlf({"     # MISSING DAYS--TEMP=        0  PRCP=        0"})},
        LayoutCase{"run banner version line", R"(("1",/,T5,"KOVA v.0722",2X,3I4,2X,2(I2,":"),I2))",
                   {std::int32_t{2022}, std::int32_t{7}, std::int32_t{5}, std::int32_t{9}, std::int32_t{5},
                    std::int32_t{3}},
                   crlf({"1", "    KOVA v.0722  2022   7   5   9: 5: 3"})},
        LayoutCase{"run banner at midnight", R"(("1",/,T5,"KOVA v.0722",2X,3I4,2X,2(I2,":"),I2))",
                   {std::int32_t{2022}, std::int32_t{12}, std::int32_t{31}, std::int32_t{0}, std::int32_t{0},
                    std::int32_t{7}},
                   crlf({"1", "    KOVA v.0722  2022  12  31   0: 0: 7"})},
        LayoutCase{"banner titles", "(/,(10X,A80))", {"TITLE ONE", "TITLE TWO", "T3"},
                   crlf({"", blanks(10) + blanks(71) + "TITLE ONE", blanks(10) + blanks(71) + "TITLE TWO",
                         blanks(10) + blanks(78) + "T3"})},
        LayoutCase{"error report header", "(A80)", {"                FARM"}, crlf({blanks(76) + "FARM"})},
        LayoutCase{"run echo", "(1X,A5,4X,A20)", {"ASTN", "WHEAT1              "},
                   crlf({"  ASTN    WHEAT1              "})},
        LayoutCase{"variable names, fifteen of twenty", "(20(1X,A4))", variableNames(), crlf({namesLine()})},
        LayoutCase{"rainfall correction line ends in 8X", "(12F6.2,8X)", twelveReals(),
                   crlf({"  1.25  2.50  3.75  5.00  6.25  7.50  8.75 10.00 11.25 12.50 13.75 15.00"})},
        LayoutCase{"inputs line with one label", R"((/,T10,"**********RAIN,",1X,A4,", ARE INPUT**********"))",
                   {" RAD"}, crlf({"", blanks(9) + "**********RAIN,  RAD, ARE INPUT**********"})},
        LayoutCase{"inputs line with two labels",
                   R"((/,T10,"**********RAIN,",2(1X,A4,",")," ARE INPUT**********"))", {"TEMP", " RAD"},
                   crlf({"", blanks(9) + "**********RAIN, TEMP,  RAD, ARE INPUT**********"})},
        LayoutCase{"duration and date, two lines", R"((T10,"SIMULATION DURATION = ",I4," Y",/,T10,"BEGINNING DATE = ",3I4))",
                   {std::int32_t{20}, std::int32_t{1980}, std::int32_t{1}, std::int32_t{1}},
                   crlf({blanks(9) + "SIMULATION DURATION =   20 Y", blanks(9) + "BEGINNING DATE = 1980   1   1"})},
        LayoutCase{"position, three lines",
                   R"((T10,"LATITUDE = ",F7.2,"DEG",/,T10,"LONGITUDE = ",F7.2,"DEG",/,T10,"ELEVATION = ",F7.1," M"))",
                   {45.5f, -93.25f, 1234.5f},
                   crlf({blanks(9) + "LATITUDE =   45.50DEG", blanks(9) + "LONGITUDE =  -93.25DEG",
                         blanks(9) + "ELEVATION =  1234.5 M"})},
        LayoutCase{"heat units", R"((/,T10,"ANNUAL HEAT UNITS = ",F8.0," C"))", {4321.4f},
                   crlf({"", blanks(9) + "ANNUAL HEAT UNITS =    4321. C"})},
        LayoutCase{"switch message", "(/,T10,3I4,A,A)",
                   {std::int32_t{1991}, std::int32_t{2}, std::int32_t{28}, " RAIN, TEMP, RAD, WIND",
                    " SPEED, & REL HUM ARE GENERATED"},
                   crlf({"", blanks(9) + "1991   2  28 RAIN, TEMP, RAD, WIND SPEED, & REL HUM ARE GENERATED"})},
        LayoutCase{"table row without annual value", "(1X,A4,12F9.2,11X,A4)",
                   [] {
                     // The label is given twice, once for each A4, with twelve reals between them:
                     // 14 values in all.
                     std::vector<FieldValue> v = {"PRCP"};
                     for (int k = 0; k < 12; ++k) v.emplace_back(1.0f);
                     v.emplace_back("PRCP");
                     return v;
                   }(),
                   crlf({" PRCP" + [] {
                     std::string s;
                     // One F9.2 field, five blanks and "1.00". The eleven blanks of 11X do appear
                     // in this row because the second label is written after them.
                     for (int k = 0; k < 12; ++k) s += "     1.00";
                     return s;
                   }() + blanks(11) + "PRCP"})}));

// Checks the hand-built expectation itself and runs no layout, so that a miscounted blank in
// trailerRecord is found here. Columns count from 1 and substr from 0, so column 80 is index 79.
TEST(LayoutWrite, TrailerRecordColumns) {
  const std::string record = trailerRecord();
  // An assertion rather than an expectation, because substr throws when its start lies past the
  // end of a shorter record. 166 is 99 columns up to the end of A20, 13 for LAT, 14 for LONG, 16
  // for ELEV, 9 for the date label with its blanks, and 15 for 3I5.
  ASSERT_EQ(record.size(), 166u);
  EXPECT_EQ(record.substr(79, 20), blanks(17) + "ABC");  // columns 80-99
  EXPECT_EQ(record.substr(101, 4), "LAT=");              // columns 102-105
  EXPECT_EQ(record.substr(151, 5), " 2022");             // columns 152-156
}

// formatValues takes the values as separate arguments and accepts a literal, a std::string and a
// std::string_view alike for an A item.
TEST(LayoutWrite, VariadicFormatAndTextKinds) {
  const Layout layout("(A,1X,A,1X,A,I3,F5.1)");
  const std::string owned = "own";
  const std::string_view view = "view";
  EXPECT_EQ(layout.formatValues("lit", owned, view, std::int32_t{12}, 1.5f), crlf({"lit own view 12  1.5"}));
  // A call without values stops at the first A, yet still ends one record, which is empty.
  EXPECT_EQ(layout.formatValues(), crlf({""}));
}

// Formatting must leave nothing behind in the layout. A position, repeat count or reversion point
// kept between calls would make the second result differ from the first.
TEST(LayoutWrite, SameLayoutGivesSameResultEveryTime) {
  const Layout layout("(2X,3I4,6F6.2)");
  const std::vector<FieldValue> v = {std::int32_t{1}, std::int32_t{2}, std::int32_t{3}, 0.5f};
  const std::string first = layout.format(v);
  EXPECT_EQ(layout.format(v), first);
  EXPECT_EQ(first, crlf({"     1   2   3  0.50"}));
}

// A layout that would write the remaining values forever is a programming
// error, reported by an exception rather than a hang.
TEST(LayoutWrite, RemainingValuesWithoutDataItemsThrow) {
  // Two values are needed for the third layout: I2 takes the first, and reversion then goes to
  // ("x"), which can never take the second. The other two layouts have no data item at all.
  const std::vector<FieldValue> two = {std::int32_t{1}, std::int32_t{2}};
  EXPECT_THROW(Layout(R"(("X"))").format(two), std::logic_error);
  EXPECT_THROW(Layout("()").format(two), std::logic_error);
  EXPECT_THROW(Layout(R"((I2,("x")))").format(two), std::logic_error);
}

class MalformedNotation : public ::testing::TestWithParam<const char*> {};

// The constructor itself must throw, before any value is given. The braces matter: written with
// round ones, the statement Layout(GetParam()); would declare a function named GetParam instead of
// building a layout.
TEST_P(MalformedNotation, Throws) { EXPECT_THROW(Layout{GetParam()}, std::invalid_argument); }

// The rows cover missing widths, decimals or columns, an unknown letter, an unclosed literal,
// unbalanced parentheses in both directions, a count with nothing to repeat or in front of a
// literal, and a wrong separator. A and X may stand without a number, as the tables above show,
// but I, F and T may not.
INSTANTIATE_TEST_SUITE_P(Rules, MalformedNotation,
                         ::testing::Values("(I)", "(F6)", "(F6.)", "(F.2)", "(Q3)", R"(("abc))", "((I2)", "(I2))",
                                           "(T)", "(3)", "(I2;I3)", "(2\"A\")"));

// The fixed-point writer must give printf's digits for the float's exact
// value, ties to even included, for every decimal count a layout uses.
TEST(RealField, DigitsMatchPrintfOfTheExactValue) {
  std::vector<float> values = {0.0f, -0.0f, 0.005f, 0.125f, -0.125f, 2.5f, 3.5f, 0.0049999f, 999999.94f,
                               12.345f, -11.25f, 1e-8f, 123456789.0f, 7.375f, 0.045f, 1.005f};
  // A fixed start makes every run test the same numbers, so a failure can be repeated. The
  // unsigned arithmetic wraps around by definition.
  std::uint32_t state = 12345u;
  for (int k = 0; k < 20000; ++k) {
    state = state * 1664525u + 1013904223u;
    // The shift leaves 24 bits, which a float holds exactly, and dividing by 2^24 gives a fraction
    // from 0 up to but not including 1.
    float unit = static_cast<float>(state >> 8) / 16777216.0f;
    // Powers of ten from -4 to 8, so magnitudes stay below about 1e8.
    int scale = static_cast<int>(state % 13u) - 4;
    float v = unit * static_cast<float>(std::pow(10.0, scale)) * ((state & 1u) != 0u ? -1.0f : 1.0f);
    values.push_back(v);
    // Eighths fall on ties at several decimal counts: 0.5 at none, 0.25 at one and 0.125 at two.
    // Random fractions would seldom reach the ties-to-even rule. The division is exact, the
    // largest value being 12499.875.
    values.push_back(static_cast<float>(static_cast<int>(state % 100000u)) / 8.0f);  // exact halves
  }
  char expected[128];
  for (float v : values)
    for (int d = 0; d <= 9; ++d) {
      std::string out;
      // Thirty columns hold every value here: the longest, 123456789 with nine decimals, needs 19.
      // No field turns into asterisks, so the digits themselves are always compared.
      appendReal(out, v, 30, d);
      // printf writes no point when the precision is 0, but an F item does. The format therefore
      // uses 29 columns and adds the point itself: 2.5 gives "2" right-justified in 29 columns and
      // then ".".
      std::snprintf(expected, sizeof expected, d == 0 ? "%29.*f." : "%30.*f", d, static_cast<double>(v));
      // Stops at the first difference; about 400,000 comparisons could otherwise flood the output.
      ASSERT_EQ(out, expected) << "value " << v << " with " << d << " decimals";
    }
}

}  // namespace
}  // namespace kova
