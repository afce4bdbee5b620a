// Free-form value lists: separators, text values, slash, empty
// values, repeat counts, values over several lines, end of file; and the
// console form of free-form writes.

#include "textio/list_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "textio/textio_test_support.h"

namespace kova {
namespace {

using testing::blanks;
using testing::ScratchDirectory;

// Short names that keep the case tables below readable.
constexpr ReadCondition kOk = ReadCondition::kOk;
constexpr ReadCondition kEof = ReadCondition::kEndOfFile;
constexpr ReadCondition kError = ReadCondition::kReadError;

// Writes the given text to a file in a scratch directory and opens a ListReader on it, so that
// each test reads from a real file of its own.
class ListFile {
 public:
  // dir_ is not in the initialiser list but is already built by its own initialiser, because
  // members are initialised in the order of their declaration.
  explicit ListFile(std::string_view content) : file_(dir_.write("list.dat", content)), reader_(file_) {}
  // Lets tests rewind the file or ask for its line number, which they do on the file and not on
  // the reader.
  InputFile& file() { return file_; }
  ListReader& reader() { return reader_; }

 private:
  // The order of these three members matters: file_ is made by a call on dir_, and reader_ is
  // given file_. Destruction runs the other way round, so the reader goes first and the directory
  // last.
  ScratchDirectory dir_{"list"};
  InputFile file_;
  ListReader reader_;
};

// ---------------------------------------------------------------- four integers

struct IntegersCase {
  const char* content;
  std::vector<std::int32_t> expected;  // the four items after the read; -1 = unchanged
  // Rows that leave this out expect a successful read, which includes reads cut short by a slash.
  ReadCondition condition = kOk;
};

void PrintTo(const IntegersCase& c, std::ostream* os) { *os << "'" << c.content << "'"; }

class FourIntegers : public ::testing::TestWithParam<IntegersCase> {};

// Checks the items as well as the condition, so the rows also fix what a failed read leaves
// behind: values stored before the error or the end of file stay, and later items are untouched.
TEST_P(FourIntegers, ReadsTheItems) {
  const IntegersCase& c = GetParam();
  ListFile list(c.content);
  // Starting at -1 makes an item that was left alone visible. The third is called d because c is
  // the test case.
  std::int32_t a = -1, b = -1, d = -1, e = -1;
  const ReadResult result = list.reader().read(a, b, d, e);
  EXPECT_EQ(result.condition, c.condition) << result.detail;
  EXPECT_EQ(std::vector<std::int32_t>({a, b, d, e}), c.expected);
}

// One comma ends a value, and a second one with nothing between them makes an empty value. In
// "1\n,2,3,4" the line end and the comma form one separator, but in "1,\n,3,4" the comma had
// already ended the 1, so the next comma leaves the second item unchanged. A trailing comma does
// not supply a value: "1,2," runs into the end of the file. "3*" covers three items and fails on
// the fourth, while "1 2 2*" covers exactly what is left. A surplus count, as in "9*7", is
// dropped.
INSTANTIATE_TEST_SUITE_P(
    Rules, FourIntegers,
    ::testing::Values(
        // Separators: blanks, commas with optional blanks, line ends, tabs.
        IntegersCase{"1 2 3 4", {1, 2, 3, 4}}, IntegersCase{"  1   2  3 4  ", {1, 2, 3, 4}},
        IntegersCase{"1,2,3,4", {1, 2, 3, 4}}, IntegersCase{"1 , 2 ,3, 4", {1, 2, 3, 4}},
        IntegersCase{"1\t2\t3\t4", {1, 2, 3, 4}}, IntegersCase{"1 2 3 4,", {1, 2, 3, 4}},
        IntegersCase{"1 2 3 4 5 6", {1, 2, 3, 4}},
        // Values continuing over lines; empty lines are only separators.
        IntegersCase{"1\r\n2\r\n3 4\r\n", {1, 2, 3, 4}}, IntegersCase{"1 2\n\n  \n3\n4", {1, 2, 3, 4}},
        IntegersCase{"\n\n1 2 3 4", {1, 2, 3, 4}}, IntegersCase{"1,\n2,\n3,\n4", {1, 2, 3, 4}},
        // A comma after a line end belongs to the separator the line end began.
        IntegersCase{"1\n,2,3,4", {1, 2, 3, 4}}, IntegersCase{"1 \n  , 2 3 4", {1, 2, 3, 4}},
        IntegersCase{"1,\n,3,4", {1, -1, 3, 4}},
        // Signs.
        IntegersCase{"+1 -2 -0 +0", {1, -2, 0, 0}},
        IntegersCase{"2147483647 -2147483648 0 0", {2147483647, -2147483647 - 1, 0, 0}},
        // Empty values leave the items unchanged.
        IntegersCase{"1,,3,4", {1, -1, 3, 4}}, IntegersCase{",2,3,4", {-1, 2, 3, 4}},
        IntegersCase{"1, ,3,4", {1, -1, 3, 4}}, IntegersCase{",,,4", {-1, -1, -1, 4}},
        IntegersCase{",,,,", {-1, -1, -1, -1}}, IntegersCase{"1 2 3,,", {1, 2, 3, -1}},
        // r* and r*v.
        IntegersCase{"3* 5", {-1, -1, -1, 5}}, IntegersCase{"3*,5", {-1, -1, -1, 5}},
        IntegersCase{"3*\n5", {-1, -1, -1, 5}}, IntegersCase{"2*7 8 9", {7, 7, 8, 9}},
        IntegersCase{"4*7", {7, 7, 7, 7}}, IntegersCase{"9*7", {7, 7, 7, 7}}, IntegersCase{"1 2*-3 4", {1, -3, -3, 4}},
        IntegersCase{"1*5 1* 2*6", {5, -1, 6, 6}}, IntegersCase{"2* 2*", {-1, -1, -1, -1}},
        IntegersCase{"1 2 2*", {1, 2, -1, -1}}, IntegersCase{"2*/", {-1, -1, -1, -1}},
        IntegersCase{"12*3", {3, 3, 3, 3}},
        // A slash ends the read.
        IntegersCase{"1 2 /", {1, 2, -1, -1}}, IntegersCase{"1 2/ 3 4", {1, 2, -1, -1}},
        IntegersCase{"/", {-1, -1, -1, -1}}, IntegersCase{"1 2\n/\n3 4", {1, 2, -1, -1}},
        IntegersCase{"1,2,/", {1, 2, -1, -1}}, IntegersCase{"1 2*8/", {1, 8, 8, -1}},
        // End of file before the items are filled.
        IntegersCase{"", {-1, -1, -1, -1}, kEof}, IntegersCase{"1 2", {1, 2, -1, -1}, kEof},
        IntegersCase{"1 2\n\n", {1, 2, -1, -1}, kEof}, IntegersCase{"1,2,", {1, 2, -1, -1}, kEof},
        IntegersCase{"3*", {-1, -1, -1, -1}, kEof},
        // Values that are no integers.
        IntegersCase{"1 x 3 4", {1, -1, -1, -1}, kError}, IntegersCase{"1 2.5 3 4", {1, -1, -1, -1}, kError},
        IntegersCase{"1 '2' 3 4", {1, -1, -1, -1}, kError}, IntegersCase{"1 2147483648 3 4", {1, -1, -1, -1}, kError},
        IntegersCase{"1 2 3 4e0", {1, 2, 3, -1}, kError}, IntegersCase{"0*5 1 2 3", {-1, -1, -1, -1}, kError},
        IntegersCase{"2*x 1 2", {-1, -1, -1, -1}, kError}, IntegersCase{"1 '' 3 4", {1, -1, -1, -1}, kError}));

// ---------------------------------------------------------------- run records

struct RunRecordCase {
  const char* content;
  const char* name;  // the 20-character run name after the read
  std::vector<std::int32_t> numbers;
  ReadCondition condition = kOk;
};

void PrintTo(const RunRecordCase& c, std::ostream* os) { *os << "'" << c.content << "'"; }

class RunRecordRead : public ::testing::TestWithParam<RunRecordCase> {};

// The name starts with the text of an earlier record, so the rows can tell an empty value, which
// keeps it, from the quoted empty text '', which replaces it with 20 blanks.
TEST_P(RunRecordRead, ReadsNameAndNumbers) {
  const RunRecordCase& c = GetParam();
  ListFile list(c.content);
  std::string name = "PREVIOUS            ";
  std::int32_t site = -1, stats = -1, wind = -1;
  // The 20 is the length of the text item: shorter texts are padded with blanks on the right,
  // longer ones are cut.
  const ReadResult result = list.reader().read(FieldTarget(name, 20), site, stats, wind);
  EXPECT_EQ(result.condition, c.condition) << result.detail;
  EXPECT_EQ(name, c.name);
  EXPECT_EQ(std::vector<std::int32_t>({site, stats, wind}), c.numbers);
}

// In "AB/CD 1 2 3" the slash ends both the text and the read, so the numbers keep -1 and the read
// still succeeds. In "NEW ,,9" the blank and the first comma end the name, the second comma leaves
// the site unchanged, 9 goes to the next item, and the last one meets the end of the file. Quotes
// protect blanks, commas, slashes and the asterisk, and a doubled quote inside them stands for
// one.
INSTANTIATE_TEST_SUITE_P(
    Rules, RunRecordRead,
    ::testing::Values(
        RunRecordCase{"WHEAT1 1 0 0", "WHEAT1              ", {1, 0, 0}},
        RunRecordCase{"WHEAT1,1,0,-1", "WHEAT1              ", {1, 0, -1}},
        RunRecordCase{"'AB  ' 1 2 3", "AB                  ", {1, 2, 3}},
        RunRecordCase{"'A B' 1 2 3", "A B                 ", {1, 2, 3}},
        RunRecordCase{"\"A,B\",1,2,3", "A,B                 ", {1, 2, 3}},
        RunRecordCase{"'A/B' 1 2 3", "A/B                 ", {1, 2, 3}},
        RunRecordCase{"'IT''S' 1 2 3", "IT'S                ", {1, 2, 3}},
        RunRecordCase{"\"SAY \"\"HI\"\"\" 1 2 3", "SAY \"HI\"            ", {1, 2, 3}},
        RunRecordCase{"\"IT'S\" 1 2 3", "IT'S                ", {1, 2, 3}},
        RunRecordCase{"ABCDEFGHIJKLMNOPQRSTUVWX 1 2 3", "ABCDEFGHIJKLMNOPQRST", {1, 2, 3}},
        RunRecordCase{"'ABCDEFGHIJKLMNOPQRSTUVWX' 1 2 3", "ABCDEFGHIJKLMNOPQRST", {1, 2, 3}},
        RunRecordCase{"'' 1 2 3", "                    ", {1, 2, 3}},
        RunRecordCase{"'A\nB' 1 2 3", "AB                  ", {1, 2, 3}},          // a quoted text over two lines
        RunRecordCase{"A'B 1 2 3", "A'B                 ", {1, 2, 3}},             // a quote inside unquoted text
        RunRecordCase{"'3*X' 1 2 3", "3*X                 ", {1, 2, 3}},           // quoted: no repeat count
        RunRecordCase{"1*X 1 2 3", "X                   ", {1, 2, 3}},             // unquoted: repeat count
        RunRecordCase{"2*X 1 2 3", "X                   ", {-1, -1, -1}, kError},  // X for the site number
        RunRecordCase{"1*'Q R' 1 2 3", "Q R                 ", {1, 2, 3}},
        RunRecordCase{"12345 1 2 3", "12345               ", {1, 2, 3}},  // digits are text for a text item
        // An unquoted text ends at a blank, comma, slash or line end.
        RunRecordCase{"AB/CD 1 2 3", "AB                  ", {-1, -1, -1}},
        RunRecordCase{"AB\n1 2 3", "AB                  ", {1, 2, 3}},
        RunRecordCase{"AB,CD 1 2", "AB                  ", {-1, -1, -1}, kError},
        // Values left out keep the previous record's values.
        RunRecordCase{",5,6,7", "PREVIOUS            ", {5, 6, 7}},
        RunRecordCase{"NEW ,,9", "NEW                 ", {-1, 9, -1}, kEof},
        RunRecordCase{"NEW 2*,9", "NEW                 ", {-1, -1, 9}},
        RunRecordCase{"NEW 0/", "NEW                 ", {0, -1, -1}},
        RunRecordCase{"END 0 0 0 extra values here", "END                 ", {0, 0, 0}},
        RunRecordCase{"", "PREVIOUS            ", {-1, -1, -1}, kEof}));

// ---------------------------------------------------------------- list entries

struct ListEntryCase {
  const char* content;
  std::int32_t number;
  const char* fileName;
  float latitude;
  float longitude;
  ReadCondition condition = kOk;
};

void PrintTo(const ListEntryCase& c, std::ostream* os) { *os << "'" << c.content << "'"; }

class ListEntryRead : public ::testing::TestWithParam<ListEntryCase> {};

// Reads an integer, a text and two reals in one call, so the rows also show that each target
// decides how its value is understood.
TEST_P(ListEntryRead, ReadsNumberNameAndCoordinates) {
  const ListEntryCase& c = GetParam();
  ListFile list(c.content);
  std::int32_t number = -1;
  // Question marks show whether the name was written at all. In the last row X is refused for the
  // number, so the read stops before reaching the name and they remain.
  std::string fileName(20, '?');
  float latitude = -1.0f, longitude = -1.0f;
  const ReadResult result = list.reader().read(number, FieldTarget(fileName, 20), latitude, longitude);
  EXPECT_EQ(result.condition, c.condition) << result.detail;
  EXPECT_EQ(number, c.number);
  EXPECT_EQ(fileName, c.fileName);
  // An exact comparison: the reader has to produce the same float as the compiler does for the
  // literal, as with 45.123456.
  EXPECT_EQ(latitude, c.latitude);
  EXPECT_EQ(longitude, c.longitude);
}

// A real may be written without a point or with an E or D exponent: -9.3D1 is -93. A quoted '1.5'
// is text and is refused for a real item. Words after the last item, such as a city name, are
// never looked at.
INSTANTIATE_TEST_SUITE_P(
    Rules, ListEntryRead,
    ::testing::Values(ListEntryCase{"1 STAT1.DAT 44.00 -93.00", 1, "STAT1.DAT           ", 44.0f, -93.0f},
                      ListEntryCase{"2,'MY FILE.DAT',45.5,-93.25", 2, "MY FILE.DAT         ", 45.5f, -93.25f},
                      ListEntryCase{"3 S3.DAT 4.4E1 -9.3D1", 3, "S3.DAT              ", 44.0f, -93.0f},
                      ListEntryCase{"4 S4.DAT 44 -93 CITY NAME", 4, "S4.DAT              ", 44.0f, -93.0f},
                      ListEntryCase{"5 S5.DAT .5 +1.", 5, "S5.DAT              ", 0.5f, 1.0f},
                      ListEntryCase{"6 S6.DAT 45.123456 -0.1", 6, "S6.DAT              ", 45.123456f, -0.1f},
                      ListEntryCase{"7 S7.DAT", 7, "S7.DAT              ", -1.0f, -1.0f, kEof},
                      ListEntryCase{"8 S8.DAT 44.0 WEST", 8, "S8.DAT              ", 44.0f, -1.0f, kError},
                      ListEntryCase{"8 S8.DAT 44.0 '1.5'", 8, "S8.DAT              ", 44.0f, -1.0f, kError},
                      ListEntryCase{"X S9.DAT 1 2", -1, "????????????????????", -1.0f, -1.0f, kError}));

// ---------------------------------------------------------------- successive reads

TEST(ListReader, EachReadStartsOnANewLineAndSkipsTheRestOfItsLastLine) {
  // The first read takes 1 and 2 and drops the 3, so the second starts at 4 and drops 5 and 6. The
  // third needs three values and continues from the 7 into the next line.
  ListFile list("1 2 3\n4 5 6\n7\n8 9\n10\n");
  std::int32_t a = 0, b = 0, c = 0, d = 0;
  ASSERT_TRUE(list.reader().read(a, b).ok());
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  ASSERT_TRUE(list.reader().read(a).ok());
  EXPECT_EQ(a, 4);
  ASSERT_TRUE(list.reader().read(a, b, c).ok());  // 7 and two values of the next line
  EXPECT_EQ(std::vector<std::int32_t>({a, b, c}), std::vector<std::int32_t>({7, 8, 9}));
  ASSERT_TRUE(list.reader().read(d).ok());
  EXPECT_EQ(d, 10);
  EXPECT_EQ(list.reader().read(d).condition, kEof);
  // A read that meets the end of the file leaves its item as it was.
  EXPECT_EQ(d, 10);
}

// A successful read may leave items unset, as b is here. The 2 and 3 after the slash are not kept
// for the next read, which begins with the 4 on the following line.
TEST(ListReader, SlashLeavesTheRestOfItsLineUnread) {
  ListFile list("1 / 2 3\n4 5\n");
  std::int32_t a = -1, b = -1;
  ASSERT_TRUE(list.reader().read(a, b).ok());
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, -1);
  ASSERT_TRUE(list.reader().read(a, b).ok());
  EXPECT_EQ(a, 4);
  EXPECT_EQ(b, 5);
}

// Two of the five repeated values are used. The other three must be forgotten when the read ends,
// or the second call would return 1 again instead of 2 and 3.
TEST(ListReader, RepeatCountDoesNotCarryIntoTheNextRead) {
  ListFile list("5*1\n2 3\n");
  std::int32_t a = 0, b = 0;
  ASSERT_TRUE(list.reader().read(a, b).ok());
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 1);
  ASSERT_TRUE(list.reader().read(a, b).ok());
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 3);
}

// The file is rewound, not the reader, so the reader must not hold on to an old line or to the
// end-of-file state it has just reported.
TEST(ListReader, RewindStartsAgainAtTheFirstLine) {
  ListFile list("1 A.DAT\n2 B.DAT\n");
  std::int32_t n = 0;
  std::string name;
  ASSERT_TRUE(list.reader().read(n, FieldTarget(name, 20)).ok());
  ASSERT_TRUE(list.reader().read(n, FieldTarget(name, 20)).ok());
  EXPECT_EQ(n, 2);
  EXPECT_EQ(list.reader().read(n, FieldTarget(name, 20)).condition, kEof);
  list.file().rewind();
  ASSERT_TRUE(list.reader().read(n, FieldTarget(name, 20)).ok());
  EXPECT_EQ(n, 1);
  EXPECT_EQ(name, "A.DAT" + blanks(15));
}

// Without items the line is passed over and its text is not examined, so "skipped" causes no
// error. At the end of the file such a read still reports it.
TEST(ListReader, ReadWithoutItemsSkipsOneLine) {
  ListFile list("skipped\n42\n");
  std::int32_t a = 0;
  ASSERT_TRUE(list.reader().read().ok());
  ASSERT_TRUE(list.reader().read(a).ok());
  EXPECT_EQ(a, 42);
  EXPECT_EQ(list.reader().read().condition, kEof);
}

TEST(ListReader, ReadErrorIsReportedWithTheValue) {
  ListFile list("1 two 3\n");
  std::int32_t a = 0, b = 0, c = 0;
  const ReadResult r = list.reader().read(a, b, c);
  EXPECT_EQ(r.condition, kError);
  // The detail has to quote the text that was refused, so that a message can point to it.
  EXPECT_NE(r.detail.find("two"), std::string::npos) << r.detail;
  // Lines are counted from 1, and after the error the count is still that of the line with the bad
  // value.
  EXPECT_EQ(list.file().lineNumber(), 1);
}

TEST(ListReader, RealsWithPointsExponentsAndSigns) {
  ListFile list("1 -2.5 .25 1e3 -1.5D-2 +7. 3*0.5\n");
  float v[9] = {};
  std::vector<FieldTarget> targets;
  // The loop variable must be a reference: the targets write into the array elements, and a copy
  // would leave v at zero.
  for (float& x : v) targets.emplace_back(x);
  // The explicit span passes the targets as the list of items. There are nine: six single values,
  // then three from 3*0.5.
  ASSERT_TRUE(list.reader().read(std::span<const FieldTarget>(targets)).ok());
  EXPECT_EQ(std::vector<float>(v, v + 9),
            std::vector<float>({1.0f, -2.5f, 0.25f, 1000.0f, -0.015f, 7.0f, 0.5f, 0.5f, 0.5f}));
}

// ---------------------------------------------------------------- console lines

struct ConsoleLineCase {
  std::vector<FieldValue> items;
  std::string expected;
};

// These cases read no file; they check how values are joined into one line for the console.
class FreeFormLine : public ::testing::TestWithParam<ConsoleLineCase> {};

TEST_P(FreeFormLine, LeadingBlankThenItems) { EXPECT_EQ(freeFormLine(GetParam().items), GetParam().expected); }

// After the leading blank the items follow one another with no separator. An integer takes eleven
// columns, just enough for -2147483648, so the blanks in front of 5 come from its field and the
// one after "=" from the text. An empty list still gives the leading blank, and no line end is
// added.
INSTANTIATE_TEST_SUITE_P(
    Rules, FreeFormLine,
    ::testing::Values(ConsoleLineCase{{"SITE NO = ", std::int32_t{5}, " NOT IN SITE LIST FILE"},
                                      " SITE NO =           5 NOT IN SITE LIST FILE"},
                      ConsoleLineCase{{"WPM1 NO = ", std::int32_t{-12}, " NOT IN WPM1 LIST FILE"},
                                      " WPM1 NO =         -12 NOT IN WPM1 LIST FILE"},
                      ConsoleLineCase{{std::int32_t{std::numeric_limits<std::int32_t>::min()}}, " -2147483648"},
                      ConsoleLineCase{{std::int32_t{2147483647}, std::int32_t{0}}, "  2147483647          0"},
                      ConsoleLineCase{{"TEXT"}, " TEXT"}, ConsoleLineCase{{}, " "},
                      ConsoleLineCase{{1.5f}, "        1.500000"}));

// Passing the items as separate arguments must give the same line as the first row of the table
// above.
TEST(FreeFormLine, VariadicForm) {
  EXPECT_EQ(freeFormLineOf("SITE NO = ", std::int32_t{5}, " NOT IN SITE LIST FILE"),
            " SITE NO =           5 NOT IN SITE LIST FILE");
}

}  // namespace
}  // namespace kova
