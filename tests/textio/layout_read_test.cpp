// Reading rules of record layouts: short records, blanks, blank fields, implied
// decimals, exponents, text fields, positions, record ends, reversion and the
// two reported conditions; plus the layouts the program reads.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "textio/layout.h"
#include "textio/text_file.h"
#include "textio/textio_test_support.h"

namespace kova {
namespace {

using testing::blanks;
using testing::ScratchDirectory;

// ---------------------------------------------------------------- Iw

struct IntegerReadCase {
  // An edit descriptor without parentheses, such as I4. ReadsTheField wraps it into the one-item
  // layout (I4), so an item with its own parentheses would become a nested group.
  const char* item;
  // One record without its line ending. It may be shorter than the field, which then reads as if
  // blanks followed, or longer, as in I2 on "1234", where the columns after the field are ignored.
  const char* record;
  // Compared only when condition is kOk. The rows that expect an error carry 0 here as filler, so
  // it says nothing about what the target holds after a failed read.
  std::int32_t expected;
  // Defaulted so that rows for good fields can leave it out; a row that must fail names kError as
  // its last value.
  ReadCondition condition = ReadCondition::kOk;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// the case type. The quotes make leading and trailing blanks of the record visible in a failure
// message.
void PrintTo(const IntegerReadCase& c, std::ostream* os) { *os << c.item << " from '" << c.record << "'"; }

class IntegerRead : public ::testing::TestWithParam<IntegerReadCase> {};

TEST_P(IntegerRead, ReadsTheField) {
  const IntegerReadCase& c = GetParam();
  // A start value that no row expects, so a read that reports success without storing anything
  // fails the comparison below.
  std::int32_t value = -777;
  // The target refers to value itself, which is why the result can be checked in the local
  // variable after the call.
  const ReadResult result = Layout("(" + std::string(c.item) + ")").readRecord(c.record, {{FieldTarget(value)}});
  EXPECT_EQ(result.condition, c.condition) << result.detail;
  if (c.condition == ReadCondition::kOk) {
    EXPECT_EQ(value, c.expected);
    EXPECT_TRUE(result.detail.empty());
  } else {
    // A failed read must come with some explanation; the wording is left open here, and
    // ReadErrorNamesTheField checks that the field's text is part of it.
    EXPECT_FALSE(result.detail.empty());
  }
}

// Short name for the failing rows of both the integer and the real table, so it must stay ahead of
// the two instantiations.
constexpr ReadCondition kError = ReadCondition::kReadError;

// Blanks are dropped before the digits are joined, so " 1 2" gives 12 and " - 5" gives -5. The
// range check takes the sign into account: -2147483648 is accepted, while 2147483648 without a
// sign is one too large and fails. The smallest value is spelled -2147483647 - 1 because the
// literal 2147483648 does not fit a 32-bit int.
INSTANTIATE_TEST_SUITE_P(
    Rules, IntegerRead,
    ::testing::Values(
        IntegerReadCase{"I4", "  12", 12}, IntegerReadCase{"I4", "12  ", 12}, IntegerReadCase{"I4", " 1 2", 12},
        IntegerReadCase{"I4", "1  2", 12}, IntegerReadCase{"I4", "    ", 0}, IntegerReadCase{"I4", "", 0},
        IntegerReadCase{"I4", "  7", 7},  // short record padded with blanks
        IntegerReadCase{"I4", "  -5", -5}, IntegerReadCase{"I4", "  +5", 5}, IntegerReadCase{"I4", " - 5", -5},
        IntegerReadCase{"I4", "-0  ", 0}, IntegerReadCase{"I4", "0012", 12}, IntegerReadCase{"I2", "1234", 12},
        IntegerReadCase{"I4", "1990", 1990}, IntegerReadCase{"I11", "-2147483648", -2147483647 - 1},
        IntegerReadCase{"I10", "2147483647", 2147483647}, IntegerReadCase{"I10", "2147483648", 0, kError},
        IntegerReadCase{"I11", "-2147483649", 0, kError}, IntegerReadCase{"I20", "99999999999999999999", 0, kError},
        IntegerReadCase{"I4", " 1.0", 0, kError}, IntegerReadCase{"I4", " 12a", 0, kError},
        IntegerReadCase{"I4", "   +", 0, kError}, IntegerReadCase{"I4", "   -", 0, kError},
        IntegerReadCase{"I4", "  5-", 0, kError}, IntegerReadCase{"I4", " 1e2", 0, kError},
        IntegerReadCase{"I4", "+-12", 0, kError}, IntegerReadCase{"I4", "1,23", 0, kError}));

// ---------------------------------------------------------------- Fw.d

struct RealReadCase {
  const char* item;
  const char* record;
  // Written as a float literal, which the compiler rounds from the decimal text; the reader must
  // arrive at the same float. Ignored for rows that expect an error.
  float expected;
  ReadCondition condition = ReadCondition::kOk;
};

void PrintTo(const RealReadCase& c, std::ostream* os) { *os << c.item << " from '" << c.record << "'"; }

class RealRead : public ::testing::TestWithParam<RealReadCase> {};

TEST_P(RealRead, ReadsTheField) {
  const RealReadCase& c = GetParam();
  float value = -777.0f;
  const ReadResult result = Layout("(" + std::string(c.item) + ")").readRecord(c.record, {{FieldTarget(value)}});
  EXPECT_EQ(result.condition, c.condition) << result.detail;
  // The decimal value rounded once to the nearest float: exactly the literal.
  if (c.condition == ReadCondition::kOk) {
    // Exact equality is intended. A reader that parsed the digits and then divided in float
    // arithmetic could round twice and miss the literal by one step.
    EXPECT_EQ(value, c.expected);
  }
}

// Without a point the last d digits are decimals: F8.2 on "4550" gives 45.50, but "45.50" stands
// as written. An exponent acts after that scaling, so F6.2 on "15E-1" is 0.15 times 0.1, or 0.015.
// Width is counted before blanks are dropped: from "1 2 . 5" F7.0 takes all seven columns and
// gives 12.5, while F6.0 stops before the 5 and gives 12. 16777217 lies midway between two floats
// and goes to the even one, 16777216.
INSTANTIATE_TEST_SUITE_P(Rules, RealRead,
                         ::testing::Values(
                             // Cases worth pinning from the record rules.
                             RealReadCase{"F6.0", "  12.5", 12.5f}, RealReadCase{"F6.1", "   125", 12.5f},
                             RealReadCase{"F6.1", "      ", 0.0f}, RealReadCase{"F6.2", "  1234", 12.34f},
                             RealReadCase{"F6.0", "  1234", 1234.0f},
                             // Implied decimals apply only without a point.
                             RealReadCase{"F8.2", "    4550", 45.5f}, RealReadCase{"F8.2", "   45.50", 45.5f},
                             RealReadCase{"F8.2", "     -93", -0.93f}, RealReadCase{"F8.2", "   -9300", -93.0f},
                             RealReadCase{"F6.1", "12.345", 12.345f}, RealReadCase{"F6.3", "    1.", 1.0f},
                             RealReadCase{"F6.2", "     5", 0.05f}, RealReadCase{"F6.3", "     5", 0.005f},
                             RealReadCase{"F6.4", "     5", 0.0005f}, RealReadCase{"F6.1", "  -125", -12.5f},
                             RealReadCase{"F6.1", "  +125", 12.5f}, RealReadCase{"F7.3", "1234567", 1234.567f},
                             RealReadCase{"F6.2", "000005", 0.05f}, RealReadCase{"F6.0", "     0", 0.0f},
                             // Blanks anywhere are ignored; a short record reads as padded.
                             RealReadCase{"F6.1", " 1 2 5", 12.5f}, RealReadCase{"F6.1", "125   ", 12.5f},
                             RealReadCase{"F7.0", "1 2 . 5", 12.5f}, RealReadCase{"F6.0", "1 2 . 5", 12.0f},
                             RealReadCase{"F6.2", "  12", 0.12f}, RealReadCase{"F6.2", "", 0.0f},
                             RealReadCase{"F6.2", " - 1 5", -0.15f},
                             // Points in every place.
                             RealReadCase{"F6.2", "    .5", 0.5f}, RealReadCase{"F6.2", "   -.5", -0.5f},
                             RealReadCase{"F6.2", "    5.", 5.0f}, RealReadCase{"F6.2", " +1.50", 1.5f},
                             RealReadCase{"F6.0", "  0.1 ", 0.1f},
                             // Exponents: E or D, either case, signed; implied decimals scale the mantissa.
                             RealReadCase{"F6.0", " 1.5E2", 150.0f}, RealReadCase{"F6.0", " 1.5D2", 150.0f},
                             RealReadCase{"F6.0", " 1.5e2", 150.0f}, RealReadCase{"F6.0", " 1.5d2", 150.0f},
                             RealReadCase{"F7.0", "1.5E+01", 15.0f}, RealReadCase{"F7.0", "1.5E-01", 0.15f},
                             RealReadCase{"F6.1", "  15E2", 150.0f}, RealReadCase{"F6.2", " 15E-1", 0.015f},
                             RealReadCase{"F8.0", " -2.5E 3", -2500.0f}, RealReadCase{"F6.0", "   1E0", 1.0f},
                             // The nearest float of the decimal value.
                             RealReadCase{"F9.0", " 16777217", 16777216.0f}, RealReadCase{"F10.0", "0.30000001", 0.3f},
                             // Not numbers.
                             RealReadCase{"F6.2", "   abc", 0.0f, kError}, RealReadCase{"F6.2", "  1.5E", 0.0f, kError},
                             RealReadCase{"F6.2", " 1.2.3", 0.0f, kError}, RealReadCase{"F6.2", "   --5", 0.0f, kError},
                             RealReadCase{"F6.2", "  1.5X", 0.0f, kError}, RealReadCase{"F6.2", "     .", 0.0f, kError},
                             RealReadCase{"F6.2", "     -", 0.0f, kError}, RealReadCase{"F6.2", "   1-5", 0.0f, kError},
                             RealReadCase{"F6.2", " 1E2.5", 0.0f, kError}, RealReadCase{"F6.2", " E5", 0.0f, kError},
                             RealReadCase{"F6.2", "  1,5", 0.0f, kError},
                             RealReadCase{"F6.2", " 9999*", 0.0f, kError}));

// ---------------------------------------------------------------- mixed targets

TEST(LayoutRead, IntegerFieldIntoRealTargetAndRealFieldIntoIntegerTarget) {
  // The targets are crossed on purpose: the I4 field goes to the float and the F6.1 field to the
  // integer. Columns 1 to 4 hold "  12" and columns 5 to 10 hold "  -7.9".
  float real = 0.0f;
  std::int32_t integer = 0;
  ASSERT_TRUE(Layout("(I4,F6.1)").readRecord("  12  -7.9", {{FieldTarget(real), FieldTarget(integer)}}).ok());
  EXPECT_EQ(real, 12.0f);
  EXPECT_EQ(integer, -7);  // truncated toward zero
  // 3.0E9 is a valid real but exceeds the largest 32-bit integer, 2147483647, so the conversion
  // must be reported as a read error instead of storing a wrapped value.
  EXPECT_EQ(Layout("(F12.0)").readRecord("  3.0E9", {{FieldTarget(integer)}}).condition, ReadCondition::kReadError);
}

TEST(LayoutRead, TextFieldForANumberAndNumberFieldForATextAreReadErrors) {
  std::int32_t integer = 0;
  std::string text;
  EXPECT_EQ(Layout("(A4)").readRecord("  12", {{FieldTarget(integer)}}).condition, ReadCondition::kReadError);
  EXPECT_EQ(Layout("(I4)").readRecord("  12", {{FieldTarget(text, 4)}}).condition, ReadCondition::kReadError);
  EXPECT_EQ(Layout("(F4.1)").readRecord("  12", {{FieldTarget(text, 4)}}).condition, ReadCondition::kReadError);
}

// ---------------------------------------------------------------- Aw, A

struct TextReadCase {
  // The whole layout including its parentheses, unlike the item field of the number cases, because
  // some rows need a skip or a tab before the text item.
  const char* notation;
  const char* record;
  // The receiving length L. Together with the item's width w it decides which characters are kept
  // and how many blanks are added.
  int length;
  const char* expected;
};

void PrintTo(const TextReadCase& c, std::ostream* os) {
  *os << c.notation << " from '" << c.record << "' into " << c.length;
}

class TextRead : public ::testing::TestWithParam<TextReadCase> {};

TEST_P(TextRead, ReadsTheReceivingLength) {
  const TextReadCase& c = GetParam();
  // Old content that must be replaced completely; the row with an empty record would show any of
  // it left behind.
  std::string text = "old";
  ASSERT_TRUE(Layout(c.notation).readRecord(c.record, {{FieldTarget(text, c.length)}}).ok());
  EXPECT_EQ(text, c.expected);
  // Text targets come back padded to their full length. This also catches a table row whose
  // expected text is not as long as its stated length.
  EXPECT_EQ(text.size(), static_cast<size_t>(c.length));
}

// The field is first padded to its width w, and only then are its rightmost L characters taken.
// For (A8) on "TITLE" with L = 5 the field is "TITLE" plus three blanks, and its last five
// characters are "LE" plus three blanks. This is why (A80) into ten characters loses a short title
// entirely.
INSTANTIATE_TEST_SUITE_P(
    Rules, TextRead,
    ::testing::Values(TextReadCase{"(A8)", "ABCDEFGH", 5, "DEFGH"},  // w >= L: rightmost L
                      TextReadCase{"(A5)", "ABCDEFGH", 5, "ABCDE"},  // w = L
                      TextReadCase{"(A3)", "ABCDEFGH", 5, "ABC  "},  // w < L: padded on the right
                      TextReadCase{"(A)", "ABCDEFGH", 5, "ABCDE"},   // A: as long as the target
                      TextReadCase{"(A)", "AB", 5, "AB   "},         // short record
                      TextReadCase{"(A5)", "", 5, "     "},
                      TextReadCase{"(A80)", "TITLE", 10, "          "},  // rightmost 10 of the padded field
                      TextReadCase{"(A8)", "TITLE", 5, "LE   "}, TextReadCase{"(A10)", "TITLE", 10, "TITLE     "},
                      TextReadCase{"(A10)", "  12345678", 10, "  12345678"},
                      TextReadCase{"(3X,A4)", "abcDEFGhij", 4, "DEFG"}, TextReadCase{"(T8,A)", "abcDEFGhij", 3, "hij"},
                      TextReadCase{"(10X,A20)", "KOVAFILE  SITES.LST", 20, "SITES.LST           "},
                      TextReadCase{"(10X,A20)", "ignored...  MY LIST.DAT  ", 20, "  MY LIST.DAT       "},
                      TextReadCase{"(A20)", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 20, "ABCDEFGHIJKLMNOPQRST"}));

// A title read with (A80) keeps its blanks exactly.
TEST(LayoutRead, TitleKeepsBlanks) {
  std::string title;
  ASSERT_TRUE(Layout("(A80)").readRecord("  TITLE  ", {{FieldTarget(title, 80)}}).ok());
  // The two leading blanks and TITLE make 7 characters, and 73 blanks fill the rest of the 80. The
  // record's own two trailing blanks are part of those 73.
  EXPECT_EQ(title, "  TITLE" + blanks(73));
}

// ---------------------------------------------------------------- positions

struct PositionCase {
  const char* notation;
  const char* record;
  // Also sets how many targets are passed. A row may list fewer values than the layout has items,
  // as the (20I4) row does with eight, and reading then stops at the first item without a target.
  std::vector<std::int32_t> expected;
};

void PrintTo(const PositionCase& c, std::ostream* os) { *os << c.notation << " from '" << c.record << "'"; }

class PositionRead : public ::testing::TestWithParam<PositionCase> {};

TEST_P(PositionRead, TakesTheColumns) {
  const PositionCase& c = GetParam();
  // Started at -1 so that a field past the end of the record, which must be stored as 0, differs
  // from one that was not stored.
  std::vector<std::int32_t> values(c.expected.size(), -1);
  std::vector<FieldTarget> targets;
  // The targets refer to the elements of values, so that vector must not grow or be reallocated
  // once this loop has run.
  for (std::int32_t& v : values) targets.emplace_back(v);
  ASSERT_TRUE(Layout(c.notation).readRecord(c.record, targets).ok());
  EXPECT_EQ(values, c.expected);
}

// T counts columns from 1 at the start of the record, while X moves on from the current column:
// (T3,2X,I1) goes to column 3, then to 5, and reads 5. Moving back is allowed and columns can be
// read twice, so (I2,T1,I3) on "1234567" gives 12 and then 123. X without a count skips one
// column.
INSTANTIATE_TEST_SUITE_P(
    Rules, PositionRead,
    ::testing::Values(
        PositionCase{"(T5,I2)", "1234567", {56}}, PositionCase{"(3X,I2)", "1234567", {45}},
        PositionCase{"(T5,I2,T1,I2)", "1234567", {56, 12}}, PositionCase{"(I2,T1,I3)", "1234567", {12, 123}},
        PositionCase{"(T3,2X,I1)", "1234567", {5}}, PositionCase{"(X,I1)", "1234567", {2}},
        PositionCase{"(T20,I4)", "1234567", {0}},             // past the end: blanks
        PositionCase{R"(("AB",I2))", "1234567", {34}},        // a literal is passed over
        PositionCase{"(3I2)", "112233445566", {11, 22, 33}},  // rest of the record ignored
        PositionCase{
            "(20I4)", "  201980   1   1   0   0   5   0", {20, 1980, 1, 1, 0, 0, 5, 0}},  // the run parameter line
        PositionCase{"(2(I1,1X))", "1 2 3", {1, 2}}, PositionCase{"(2X,3I4)", "  1990   3   5", {1990, 3, 5}}));

// ---------------------------------------------------------------- records of a file

class LayoutFileRead : public ::testing::Test {
 protected:
  // Each call writes to the same name, in.dat. A test that needs several files gives each
  // InputFile its own scope, as EndOfFileConditions does, so that none is still in use when the
  // next content is written.
  InputFile open(std::string_view content) { return InputFile(dir_.write("in.dat", content)); }
  // GoogleTest builds a new fixture for each test, so tests share no files. The InputFile objects
  // are locals of the test body and are gone before this directory is destroyed.
  ScratchDirectory dir_{"layout-read"};
};

TEST_F(LayoutFileRead, EachReadTakesANewRecordAndSkipsTheRestOfIt) {
  InputFile file = open("  1  2  3\r\n  4  5  6\r\n");
  std::int32_t a = 0, b = 0;
  const Layout layout("(2I3)");
  ASSERT_TRUE(layout.read(file, a, b).ok());
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  // One target for a two-item layout: the read stops at the second item but still uses up the
  // whole record. The "  5  6" left over is not offered to the next read, which finds the end of
  // the file.
  ASSERT_TRUE(layout.read(file, a).ok());
  EXPECT_EQ(a, 4);
  EXPECT_EQ(layout.read(file, a).condition, ReadCondition::kEndOfFile);
  // A read that meets the end of the file leaves its target as it was.
  EXPECT_EQ(a, 4);
}

TEST_F(LayoutFileRead, EmptyLayoutSkipsOneRecord) {
  InputFile file = open("header one\nheader two\n  42\n");
  std::int32_t v = 0;
  ASSERT_TRUE(Layout("()").read(file).ok());
  ASSERT_TRUE(Layout("()").read(file).ok());
  ASSERT_TRUE(Layout("(I4)").read(file, v).ok());
  EXPECT_EQ(v, 42);
  // Even a layout without items needs a record to skip, so at the end of the file it reports the
  // condition instead of succeeding with nothing to do.
  EXPECT_EQ(Layout("()").read(file).condition, ReadCondition::kEndOfFile);
}

TEST_F(LayoutFileRead, SlashGoesToTheNextRecord) {
  InputFile file = open("  1 junk\n  2\n  3\n  4\n");
  std::int32_t a = 0, b = 0;
  // I3 takes the first three columns, and the slash drops the remaining " junk" with its record.
  // This read uses two records, so the next one starts at the third.
  ASSERT_TRUE(Layout("(I3,/,I3)").read(file, a, b).ok());
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  ASSERT_TRUE(Layout("(/,I3)").read(file, a).ok());  // record 3 skipped
  EXPECT_EQ(a, 4);
  // The two reads above used two records each, which is the whole file, so this one already fails
  // on the record it was to skip.
  EXPECT_EQ(Layout("(/,I3)").read(file, a).condition, ReadCondition::kEndOfFile);
}

TEST_F(LayoutFileRead, LeadingSlashSkipsARecord) {
  InputFile file = open("skip\n  7\n");
  std::int32_t a = 0;
  ASSERT_TRUE(Layout("(/,I3)").read(file, a).ok());
  EXPECT_EQ(a, 7);
}

TEST_F(LayoutFileRead, ReversionTakesFurtherRecords) {
  InputFile file = open(
      "    1.00    2.00    3.00    4.00    5.00    6.00    7.00    8.00    9.00   10.00\n"
      "   11.00   12.00\n"
      "next\n");
  std::vector<float> v(12, -1.0f);
  std::vector<FieldTarget> targets;
  for (float& x : v) targets.emplace_back(x);
  // Ten items serve twelve targets: after the tenth the layout starts again on a new record and
  // takes the last two values from there.
  ASSERT_TRUE(Layout("(10F8.2)").read(file, std::span<const FieldTarget>(targets)).ok());
  for (int k = 0; k < 12; ++k) EXPECT_EQ(v[static_cast<size_t>(k)], static_cast<float>(k + 1));
  std::string rest;
  // Shows that the read above used exactly two records; one too many would have passed over this
  // line.
  ASSERT_TRUE(Layout("(A4)").read(file, FieldTarget(rest, 4)).ok());
  EXPECT_EQ(rest, "next");
}

TEST_F(LayoutFileRead, ReversionToTheLastGroup) {
  InputFile file = open("HEAD  1  2\n  3  4\n  5\n");
  std::string head;
  std::int32_t a = 0, b = 0, c = 0, d = 0, e = 0;
  // After HEAD, 1 and 2 the layout is used up, and it resumes at the group (2I3), not at A4. The
  // second record gives 3 and 4, the third gives 5. Resuming from the start would bring the text
  // item A4 to an integer target, which is a read error.
  ASSERT_TRUE(Layout("(A4,(2I3))").read(file, FieldTarget(head, 4), a, b, c, d, e).ok());
  EXPECT_EQ(head, "HEAD");
  EXPECT_EQ(std::vector<std::int32_t>({a, b, c, d, e}), std::vector<std::int32_t>({1, 2, 3, 4, 5}));
}

TEST_F(LayoutFileRead, EndOfFileConditions) {
  std::int32_t a = 0, b = 0, c = 0;
  {
    // An empty file has no records at all, not one empty record, so both layouts must report the
    // end instead of reading blanks as 0.
    InputFile file = open("");
    EXPECT_EQ(Layout("(I3)").read(file, a).condition, ReadCondition::kEndOfFile);
    EXPECT_EQ(Layout("()").read(file).condition, ReadCondition::kEndOfFile);
  }
  {
    InputFile file = open("  1\n");
    // The first field is read, but the slash asks for a second record that is not there. Having
    // read part of the list does not turn the result into a success.
    const ReadResult r = Layout("(I3,/,I3)").read(file, a, b);
    EXPECT_EQ(r.condition, ReadCondition::kEndOfFile);
    EXPECT_EQ(r.detail, "end of file");
  }
  {
    InputFile file = open("  1  2\n");
    // Here no slash is involved: the third target makes the layout start again, and that needs
    // another record.
    EXPECT_EQ(Layout("(2I3)").read(file, a, b, c).condition, ReadCondition::kEndOfFile);  // reversion
  }
}

TEST_F(LayoutFileRead, ReadErrorNamesTheField) {
  InputFile file = open("  1 x2\n");
  std::int32_t a = 0, b = 0;
  const ReadResult r = Layout("(2I3)").read(file, a, b);
  EXPECT_EQ(r.condition, ReadCondition::kReadError);
  // The detail quotes the field as it stands in the record, with its leading blank: columns 4 to 6
  // hold " x2".
  EXPECT_NE(r.detail.find(" x2"), std::string::npos) << r.detail;
  // Targets are filled as the fields are read, so those ahead of the failing field keep their new
  // values. A caller cannot count on its variables being unchanged after an error.
  EXPECT_EQ(a, 1);
}

// The measured daily weather layouts: a short record, blanks read as 0.
TEST_F(LayoutFileRead, DailyWeatherRecords) {
  InputFile file = open(
      "  1990   1   1  15.2  10.5  -2.0   3.5  0.75   2.0      extra\r\n"
      "  1990   1   2  14.0\r\n");
  std::int32_t y = 0, m = 0, d = 0;
  std::vector<float> v(7, -1.0f);
  std::vector<FieldTarget> targets = {FieldTarget(y), FieldTarget(m), FieldTarget(d)};
  for (float& x : v) targets.emplace_back(x);
  // The skip and the dates take columns 1 to 14 and the seven reals columns 15 to 56. Columns 51
  // to 56 are blank, so the seventh value is stored as 0.
  ASSERT_TRUE(Layout("(2X,3I4,7F6.0)").read(file, std::span<const FieldTarget>(targets)).ok());
  EXPECT_EQ(y, 1990);
  EXPECT_EQ(m, 1);
  EXPECT_EQ(d, 1);
  EXPECT_EQ(v,
            std::vector<float>({15.2f, 10.5f, -2.0f, 3.5f, 0.75f, 2.0f, 0.0f}));  // "extra" is past the seventh field

  float rad = -1.0f, tmx = -1.0f, tmn = -1.0f;
  // The second record has only 20 columns. 15X passes over the date and one blank, F5.0 takes "
  // 14.0" from columns 16 to 20, and the two fields after that lie beyond the end and read as 0.
  ASSERT_TRUE(Layout("(15X,F5.0,6F6.0)").read(file, rad, tmx, tmn).ok());
  EXPECT_EQ(rad, 14.0f);
  EXPECT_EQ(tmx, 0.0f);
  EXPECT_EQ(tmn, 0.0f);
}

TEST_F(LayoutFileRead, SiteCoordinatesLine) {
  // The two literals join into one record of 32 columns, four fields of eight. The third is blank
  // and the fifth target lies past the end, so both become 0. 4550 and -9325 have no point and get
  // two implied decimals, while 300.00 is taken as written.
  InputFile file = open(
      "    4550   -9325        "
      "  300.00\n");
  float lat = -1.0f, lon = -1.0f, alpha = -1.0f, elev = -1.0f, years = -1.0f;
  ASSERT_TRUE(Layout("(10F8.2)").read(file, lat, lon, alpha, elev, years).ok());
  EXPECT_EQ(lat, 45.5f);
  EXPECT_EQ(lon, -93.25f);
  EXPECT_EQ(alpha, 0.0f);
  EXPECT_EQ(elev, 300.0f);
  EXPECT_EQ(years, 0.0f);
}

TEST_F(LayoutFileRead, WindLineEndingIn8X) {
  InputFile file = open("  1.25  2.50  3.75  5.00  6.25  7.50  8.75 10.00 11.25 12.50 13.75 15.00\n");
  std::vector<float> v(12, -1.0f);
  std::vector<FieldTarget> targets;
  for (float& x : v) targets.emplace_back(x);
  // Twelve fields of six columns end at column 72, where the record ends too. The closing 8X runs
  // past it and must neither fail nor ask for another record, as the file has just this one.
  ASSERT_TRUE(Layout("(12F6.2,8X)").read(file, std::span<const FieldTarget>(targets)).ok());
  // Multiples of 1.25 this small are exact in a float, so they can be compared without a
  // tolerance.
  for (int k = 0; k < 12; ++k) EXPECT_EQ(v[static_cast<size_t>(k)], 1.25f * static_cast<float>(k + 1));
}

// What the writer writes, the reader reads back.
TEST(LayoutRoundTrip, DailyRecord) {
  const Layout layout("(2X,3I4,6F6.2)");
  // The reals have at most two decimals and fit six columns, so the text loses nothing and each
  // reads back to the same float. -11.25 fills its field completely, with no blank before it.
  const std::string text = layout.formatValues(std::int32_t{1990}, std::int32_t{3}, std::int32_t{5}, 12.35f, -3.5f,
                                               -11.25f, 0.0f, 0.8f, 4.0f);
  std::int32_t y = 0, m = 0, d = 0;
  float v[6] = {};
  // Takes off the carriage return and line feed that end the formatted record, since readRecord is
  // given the bare record.
  const std::string record = text.substr(0, text.size() - 2);
  ASSERT_TRUE(
      layout
          .readRecord(record, {{FieldTarget(y), FieldTarget(m), FieldTarget(d), FieldTarget(v[0]), FieldTarget(v[1]),
                                FieldTarget(v[2]), FieldTarget(v[3]), FieldTarget(v[4]), FieldTarget(v[5])}})
          .ok());
  // Packs the date into one number so that a single comparison covers the three integers: 19900000
  // + 300 + 5.
  EXPECT_EQ(y * 10000 + m * 100 + d, 19900305);
  EXPECT_EQ(std::vector<float>(v, v + 6), std::vector<float>({12.35f, -3.5f, -11.25f, 0.0f, 0.8f, 4.0f}));
}

TEST(LayoutRead, ReadRecordPastTheEndReadsEmptyRecords) {
  std::int32_t a = -1, b = -1;
  // The slash leads past the only record given. With a file this would be kEndOfFile, but
  // readRecord goes on with an empty record, so b reads a blank field and becomes 0.
  ASSERT_TRUE(Layout("(I3,/,I3)").readRecord("  5", {{FieldTarget(a), FieldTarget(b)}}).ok());
  EXPECT_EQ(a, 5);
  EXPECT_EQ(b, 0);
}

TEST(LayoutRead, RemainingTargetsWithoutDataItemsThrow) {
  std::int32_t a = 0, b = 0;
  // With a target left and no data item to take it, starting the layout again could go on forever.
  // That is a mistake in the calling code and not in the data, so it throws instead of returning a
  // condition.
  EXPECT_THROW(Layout("()").readRecord("1", {{FieldTarget(a)}}), std::logic_error);
  // The layout does have a data item, but I1 is used up by a. Starting again returns to the last
  // group, ("x"), which has none, so b could not be filled however often it was repeated.
  EXPECT_THROW(Layout(R"((I1,("x")))").readRecord("1", {{FieldTarget(a), FieldTarget(b)}}), std::logic_error);
}

}  // namespace
}  // namespace kova
