// Input and output text files and their conventions:
// records and line ends, missing files created empty, rewind and backspace,
// line numbers, the stop on an unhandled read condition, CR LF output.

#include "textio/text_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "textio/layout.h"
#include "textio/list_reader.h"
#include "textio/textio_test_support.h"

namespace kova {
namespace {

using testing::ScratchDirectory;

std::vector<std::string> allRecords(InputFile& file) {
  std::vector<std::string> out;
  std::string_view r;
  while (file.nextRecord(r)) out.emplace_back(r);
  return out;
}

// ---------------------------------------------------------------- records

struct SplitCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> records;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class InputRecords : public ::testing::TestWithParam<SplitCase> {};

TEST_P(InputRecords, SplitsAtLineEnds) {
  ScratchDirectory dir("split");
  InputFile file(dir.write("f.dat", GetParam().bytes));
  EXPECT_TRUE(file.isOpen());
  EXPECT_EQ(allRecords(file), GetParam().records);
}

INSTANTIATE_TEST_SUITE_P(Rules, InputRecords,
                         ::testing::Values(SplitCase{"empty file", "", {}},
                                           SplitCase{"CR LF ends", "A\r\nB\r\n", {"A", "B"}},
                                           SplitCase{"LF ends", "A\nB\n", {"A", "B"}},
                                           SplitCase{"last record without end", "A\r\nB", {"A", "B"}},
                                           SplitCase{"empty records kept", "A\r\n\r\n\nB\r\n", {"A", "", "", "B"}},
                                           SplitCase{"only a line end", "\r\n", {""}},
                                           SplitCase{"blanks kept", "  A  \r\n   \r\n", {"  A  ", "   "}},
                                           SplitCase{"inner CR kept", "A\rB\r\n", {"A\rB"}},
                                           SplitCase{"mixed ends", "A\nB\r\nC", {"A", "B", "C"}}));

TEST(InputFile, MissingFileIsCreatedEmpty) {
  ScratchDirectory dir("missing");
  ASSERT_FALSE(dir.exists("NEW.DAT"));
  InputFile file(dir.file("NEW.DAT"));
  EXPECT_TRUE(file.isOpen());
  EXPECT_EQ(file.name(), dir.file("NEW.DAT"));
  std::string_view r;
  EXPECT_FALSE(file.nextRecord(r));
  EXPECT_TRUE(dir.exists("NEW.DAT"));
  EXPECT_EQ(std::filesystem::file_size(dir.file("NEW.DAT")), 0u);
  std::int32_t v = 0;
  EXPECT_EQ(Layout("(I4)").read(file, v).condition, ReadCondition::kEndOfFile);
}

TEST(InputFile, ExistingFileIsNotChanged) {
  ScratchDirectory dir("unchanged");
  const std::string path = dir.write("OLD.DAT", "keep\r\nme");
  { InputFile file(path); }
  EXPECT_EQ(dir.read("OLD.DAT"), "keep\r\nme");
}

TEST(InputFile, ReadOnlyFileOpens) {
  ScratchDirectory dir("readonly");
  const std::string path = dir.write("RO.DAT", "  12\r\n");
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  InputFile file(path);
  std::int32_t v = 0;
  ASSERT_TRUE(Layout("(I4)").read(file, v).ok());
  EXPECT_EQ(v, 12);
  ::chmod(path.c_str(), 0644);
}

TEST(InputFile, RewindAndBackspace) {
  ScratchDirectory dir("rewind");
  InputFile file(dir.write("f.dat", "one\ntwo\nthree\n"));
  std::string_view r;
  file.backspace();  // at the start: nothing to step back over
  ASSERT_TRUE(file.nextRecord(r));
  EXPECT_EQ(r, "one");
  ASSERT_TRUE(file.nextRecord(r));
  EXPECT_EQ(r, "two");
  file.backspace();
  ASSERT_TRUE(file.nextRecord(r));
  EXPECT_EQ(r, "two");
  ASSERT_TRUE(file.nextRecord(r));
  EXPECT_EQ(r, "three");
  EXPECT_FALSE(file.nextRecord(r));
  EXPECT_FALSE(file.nextRecord(r));
  file.backspace();  // after the end: back to the last record
  ASSERT_TRUE(file.nextRecord(r));
  EXPECT_EQ(r, "three");
  file.rewind();
  ASSERT_TRUE(file.nextRecord(r));
  EXPECT_EQ(r, "one");
}

// The format probe: read a record, step back, read it again with another layout.
TEST(InputFile, BackspaceAfterALayoutRead) {
  ScratchDirectory dir("probe");
  InputFile file(dir.write("f.dat", "      12.5      13.5\n"));
  std::string probe;
  ASSERT_TRUE(Layout("(A10)").read(file, FieldTarget(probe, 10)).ok());
  EXPECT_EQ(probe, "      12.5");
  file.backspace();
  float a = 0.0f, b = 0.0f;
  ASSERT_TRUE(Layout("(12F10.0)").read(file, a, b).ok());
  EXPECT_EQ(a, 12.5f);
  EXPECT_EQ(b, 13.5f);
}

TEST(InputFile, LineNumbers) {
  ScratchDirectory dir("lines");
  InputFile file(dir.write("f.dat", "a\nb\n"));
  std::string_view r;
  EXPECT_EQ(file.lineNumber(), 1);
  EXPECT_EQ(file.failingLineNumber(), 1);
  file.nextRecord(r);
  EXPECT_EQ(file.lineNumber(), 1);
  EXPECT_EQ(file.failingLineNumber(), 2);
  file.nextRecord(r);
  EXPECT_EQ(file.lineNumber(), 2);
  EXPECT_FALSE(file.nextRecord(r));
  EXPECT_EQ(file.failingLineNumber(), 3);
  file.rewind();
  EXPECT_EQ(file.lineNumber(), 1);
}

TEST(InputFile, ReopenReadsTheNewFile) {
  ScratchDirectory dir("reopen");
  InputFile file(dir.write("a.dat", "A1\nA2\n"));
  std::string_view r;
  file.nextRecord(r);
  file.open(dir.write("b.dat", "B1\n"));
  EXPECT_EQ(file.name(), dir.file("b.dat"));
  EXPECT_EQ(allRecords(file), std::vector<std::string>({"B1"}));
  file.close();
  EXPECT_FALSE(file.isOpen());
}

// An ok result passes through require: the reads go on where they were.
TEST(InputFile, RequireLetsOkReadsThrough) {
  ScratchDirectory dir("ok");
  InputFile file(dir.write("f.dat", "   1\n   2\n"));
  std::int32_t first = 0, second = 0;
  file.require(Layout("(I4)").read(file, first));
  file.require(Layout("(I4)").read(file, second));
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
  EXPECT_EQ(file.lineNumber(), 2);
}

// ---------------------------------------------------------------- stops

// A read that fails stops the program with one line naming the file and the
// line the read was at.
struct StopCase {
  const char* name;
  const char* file;
  std::string content;
  void (*reads)(InputFile&);
  const char* message;  // regular expression for the whole of stderr
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

void readThreeTitlesThenYears(InputFile& file) {
  std::string title;
  for (int k = 0; k < 3; ++k) file.require(Layout("(A80)").read(file, FieldTarget(title, 80)));
  std::int32_t years = 0;
  file.require(Layout("(20I4)").read(file, years));
}

void skipTitleThenReadYears(InputFile& file) {
  file.require(Layout("()").read(file));
  std::int32_t years = 0, begin = 0;
  file.require(Layout("(20I4)").read(file, years, begin));
}

void listReadTwoRuns(InputFile& file) {
  ListReader reader(file);
  std::string name;
  std::int32_t a = 0, b = 0, c = 0;
  file.require(reader.read(FieldTarget(name, 20), a, b, c));
  file.require(reader.read(FieldTarget(name, 20), a, b, c));
}

class InputFileStopDeathTest : public ::testing::TestWithParam<StopCase> {};

TEST_P(InputFileStopDeathTest, StopsWithFileAndLine) {
  const StopCase& c = GetParam();
  ScratchDirectory dir("stop");
  const std::string path = dir.write(c.file, c.content);
  auto run = [&] {
    InputFile file(path);
    c.reads(file);
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(kReadFailureExitStatus), c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Reads, InputFileStopDeathTest,
    ::testing::Values(StopCase{"layout end of file", "SITE.DAT", "title 1\r\ntitle 2\r\ntitle 3\r\n",
                               readThreeTitlesThenYears, "^kova: .*SITE\\.DAT, line 4: end of file\n$"},
                      StopCase{"layout read error", "SITE.DAT", "t\r\n  20 X80   1   1\r\n", skipTitleThenReadYears,
                               "^kova: .*SITE\\.DAT, line 2: cannot read ' X80' as a number\n$"},
                      StopCase{"list read error", "KOVARUN.DAT", "RUN1 1 0 0\r\nRUN2 1\r\n x 0\r\n", listReadTwoRuns,
                               "^kova: .*KOVARUN\\.DAT, line 3: cannot read 'x' as an integer\n$"},
                      StopCase{"list end of file", "KOVARUN.DAT", "RUN1 1 0 0\r\n", listReadTwoRuns,
                               "^kova: .*KOVARUN\\.DAT, line 2: end of file\n$"}));

// Output written before the stop reaches its file.
TEST(InputFileDeathTest, StopFlushesOpenOutputs) {
  ScratchDirectory dir("stop-flush");
  const std::string input = dir.write("IN.DAT", "");
  const std::string output = dir.file("RUN.OUT");
  auto run = [&] {
    static OutputFile out;  // never destroyed: only the exit flushes it
    out.open(output);
    Layout("(A)").write(out, "BEFORE THE STOP");
    InputFile file(input);
    file.require(Layout("()").read(file));
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(kReadFailureExitStatus), "IN\\.DAT, line 1: end of file");
  EXPECT_EQ(dir.read("RUN.OUT"), "BEFORE THE STOP\r\n");
}

TEST(InputFileDeathTest, StopProgramWritesOneLine) {
  EXPECT_EXIT(stopProgram("kova: something failed"), ::testing::ExitedWithCode(2), "^kova: something failed\n$");
}

// ---------------------------------------------------------------- output

TEST(OutputFile, RecordsEndWithCrLf) {
  ScratchDirectory dir("out");
  {
    OutputFile out;
    out.open(dir.file("RUN.OUT"));
    EXPECT_TRUE(out.isOpen());
    EXPECT_EQ(out.name(), dir.file("RUN.OUT"));
    out.writeRecord("first");
    out.writeRecord("");
    out.writeRaw("raw\r\n");
    Layout("(I3,/,A)").write(out, std::int32_t{7}, "x");
    const std::vector<FieldValue> values = {std::int32_t{1}, std::int32_t{2}};
    Layout("(I2)").write(out, values);
    Layout(R"(("1"))").write(out);
  }  // closed by the destructor
  EXPECT_EQ(dir.read("RUN.OUT"), "first\r\n\r\nraw\r\n  7\r\nx\r\n 1\r\n 2\r\n1\r\n");
}

TEST(OutputFile, OpenReplacesAnExistingFile) {
  ScratchDirectory dir("replace");
  dir.write("RUN.DLY", "old content that is longer\r\n");
  OutputFile out;
  out.open(dir.file("RUN.DLY"));
  out.writeRecord("new");
  out.close();
  EXPECT_FALSE(out.isOpen());
  out.close();  // closing twice is harmless
  EXPECT_EQ(dir.read("RUN.DLY"), "new\r\n");
}

TEST(OutputFile, ReopenClosesThePreviousFile) {
  ScratchDirectory dir("reopen-out");
  OutputFile out;
  out.open(dir.file("A.OUT"));
  out.writeRecord("a");
  out.open(dir.file("B.OUT"));
  out.writeRecord("b");
  out.close();
  EXPECT_EQ(dir.read("A.OUT"), "a\r\n");
  EXPECT_EQ(dir.read("B.OUT"), "b\r\n");
}

TEST(OutputFile, ManyRecordsAllReachTheFile) {
  ScratchDirectory dir("many");
  const Layout layout("(2X,3I4,6F6.2)");
  {
    OutputFile out;
    out.open(dir.file("RUN.DLY"));
    for (std::int32_t day = 1; day <= 5000; ++day)
      layout.write(out, std::int32_t{1990}, std::int32_t{1}, day, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f);
  }
  InputFile in(dir.file("RUN.DLY"));
  const std::vector<std::string> records = allRecords(in);
  ASSERT_EQ(records.size(), 5000u);
  EXPECT_EQ(records.back(), "  1990   15000  1.00  2.00  3.00  4.00  5.00  6.00");
  EXPECT_EQ(std::filesystem::file_size(dir.file("RUN.DLY")), 5000u * 52u);
}

TEST(OutputFileDeathTest, UncreatableFileStops) {
  ScratchDirectory dir("uncreatable");
  const std::string path = dir.file("no/such/dir/RUN.OUT");
  auto run = [&] {
    OutputFile out;
    out.open(path);
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(kReadFailureExitStatus), "cannot create file .*RUN\\.OUT");
}

}  // namespace
}  // namespace kova
