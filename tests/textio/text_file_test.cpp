// Input and output text files and their conventions:
// records and line ends, missing files refused, rewind and backspace,
// line numbers, the stop on an unhandled read condition, CR LF output.

#include "textio/text_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "textio/layout.h"
#include "textio/list_reader.h"
#include "textio/memory_file_system.h"
#include "support/stop_expectations.h"
#include "textio/textio_test_support.h"

namespace kova {
namespace {

using testing::ScratchDirectory;
using testing::stops;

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
                                           SplitCase{"mixed ends", "A\nB\r\nC", {"A", "B", "C"}},
                                           // A file converted to CR LF twice.
                                           SplitCase{"every trailing CR dropped", "A\r\r\nB\r\r\r\n", {"A", "B"}},
                                           SplitCase{"CR at the end of the file", "A\r\nB\r", {"A", "B"}},
                                           SplitCase{"byte-order mark skipped", "\xEF\xBB\xBF" "A\r\nB\r\n", {"A", "B"}},
                                           SplitCase{"mark only at the start", "A\r\n\xEF\xBB\xBF" "B\r\n",
                                                     {"A", "\xEF\xBB\xBF" "B"}},
                                           SplitCase{"NUL kept", std::string("A\0B\n", 4), {std::string("A\0B", 3)}}));

// Records are read as a stream: a file larger than the read buffer, with
// records across its boundaries, reads whole.
TEST(InputFile, RecordsAcrossBufferBoundaries) {
  std::string text;
  std::vector<std::string> expected;
  for (int i = 0; i < 30000; ++i) {
    expected.push_back(std::string(static_cast<size_t>(i % 17), 'x') + std::to_string(i));
    text += expected.back() + "\r\n";
  }
  ASSERT_GT(text.size(), 3u << 16);
  InputFile file = InputFile::fromText("BIG.DAT", text);
  EXPECT_EQ(allRecords(file), expected);
  file.rewind();
  std::string_view r;
  ASSERT_TRUE(file.nextRecord(r));
  EXPECT_EQ(r, expected[0]);
}

// Memory is bounded by the longest record, so a record beyond the limit
// stops instead of growing without end.
TEST(InputFile, OverlongRecordStops) {
  std::string text = "short\n" + std::string(InputFile::kMaxRecordLength + 1, ' ') + "\n";
  InputFile file = InputFile::fromText("HUGE.DAT", text);
  std::string_view r;
  ASSERT_TRUE(file.nextRecord(r));
  EXPECT_TRUE(stops([&] { file.nextRecord(r); }, ExitStatus::kBadInput,
                    "^HUGE\\.DAT, line 2: record longer than 1048576 characters$"));
  InputFile limit = InputFile::fromText("LIMIT.DAT", std::string(InputFile::kMaxRecordLength, 'x') + "\r\n");
  ASSERT_TRUE(limit.nextRecord(r));
  EXPECT_EQ(r.size(), InputFile::kMaxRecordLength);
}

TEST(InputFile, ReadErrorOfTheSystemStops) {
  MemoryFileSystem files;
  files.add("SITE.DAT", "line 1\r\nline 2\r\nline 3\r\n");
  files.failReads("SITE.DAT", 10, EIO);  // within line 2
  InputFile file;
  file.open("SITE.DAT", files);
  EXPECT_TRUE(stops([&] { allRecords(file); }, ExitStatus::kSystemFailure,
                    "^SITE\\.DAT, line 2: cannot read: Input/output error$"));
}

struct RefusedInput {
  const char* name;
  std::string path;
  const char* message;
};

void PrintTo(const RefusedInput& c, std::ostream* os) { *os << c.name; }

class InputNotARegularFile : public ::testing::TestWithParam<RefusedInput> {};

// A directory, a FIFO without a writer (which would block in open) and a
// device without end are all refused at once, naming the file that named them.
TEST_P(InputNotARegularFile, IsRefusedNamingWhoNamedIt) {
  ScratchDirectory dir("not-regular");
  std::filesystem::create_directory(dir.file("data"));
  ASSERT_EQ(::mkfifo(dir.file("PIPE.DAT").c_str(), 0600), 0);
  const std::string path = GetParam().path.empty() ? "" : GetParam().path[0] == '/' ? GetParam().path
                                                                                      : dir.file(GetParam().path);
  InputFile file;
  EXPECT_TRUE(stops([&] { file.open(path, diskFileSystem(), {"SITES.LST", 2, "site file"}); },
                    ExitStatus::kBadInput, GetParam().message));
  EXPECT_FALSE(file.isOpen());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, InputNotARegularFile,
    ::testing::Values(RefusedInput{"directory", "data", "^SITES\\.LST, line 2: cannot open site file .*data: Is a directory$"},
                      RefusedInput{"fifo", "PIPE.DAT", "^SITES\\.LST, line 2: cannot open site file .*PIPE\\.DAT: not a regular file$"},
                      RefusedInput{"endlessDevice", "/dev/zero", "^SITES\\.LST, line 2: cannot open site file /dev/zero: not a regular file$"},
                      RefusedInput{"missing", "SITE9.DAT", "^SITES\\.LST, line 2: cannot open site file .*SITE9\\.DAT: No such file or directory$"},
                      RefusedInput{"blankName", "", "^SITES\\.LST, line 2: the site file name is blank$"},
                      RefusedInput{"controlCharacter", "A\x1b" "B", "^SITES\\.LST, line 2: the site file name '.*A\x1b" "B' holds a control character$"}),
    [](const auto& info) { return std::string(info.param.name); });

// A misspelt name must not leave an empty file behind that reads as a
// file without records.
TEST(InputFile, MissingFileStopsAndIsNotCreated) {
  ScratchDirectory dir("missing");
  InputFile file;
  EXPECT_TRUE(stops([&] { file.open(dir.file("NEW.DAT")); }, ExitStatus::kBadInput,
                    "NEW\\.DAT: cannot open: No such file or directory$"));
  EXPECT_FALSE(file.isOpen());
  EXPECT_FALSE(dir.exists("NEW.DAT"));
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

TEST(InputFile, TwoStepsBack) {
  InputFile file = InputFile::fromText("f.dat", "one\ntwo\nthree\n");
  std::string_view r;
  file.nextRecord(r);
  file.nextRecord(r);
  file.nextRecord(r);
  file.backspace();
  file.backspace();
  EXPECT_EQ(file.lineNumber(), 1);
  ASSERT_TRUE(file.nextRecord(r));
  EXPECT_EQ(r, "two");
  ASSERT_TRUE(file.nextRecord(r));
  EXPECT_EQ(r, "three");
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
  const char* message;  // regular expression for the whole message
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

class InputFileStop : public ::testing::TestWithParam<StopCase> {};

TEST_P(InputFileStop, StopsWithFileAndLine) {
  const StopCase& c = GetParam();
  ScratchDirectory dir("stop");
  const std::string path = dir.write(c.file, c.content);
  auto run = [&] {
    InputFile file(path);
    c.reads(file);
  };
  EXPECT_TRUE(stops(run, ExitStatus::kBadInput, c.message));
}

INSTANTIATE_TEST_SUITE_P(
    Reads, InputFileStop,
    ::testing::Values(StopCase{"layout end of file", "SITE.DAT", "title 1\r\ntitle 2\r\ntitle 3\r\n",
                               readThreeTitlesThenYears, "^.*SITE\\.DAT, line 4: end of file$"},
                      StopCase{"layout read error", "SITE.DAT", "t\r\n  20 X80   1   1\r\n", skipTitleThenReadYears,
                               "^.*SITE\\.DAT, line 2: cannot read ' X80' as a number$"},
                      StopCase{"list read error", "KOVARUN.DAT", "RUN1 1 0 0\r\nRUN2 1\r\n x 0\r\n", listReadTwoRuns,
                               "^.*KOVARUN\\.DAT, line 3: cannot read 'x' as an integer$"},
                      StopCase{"list end of file", "KOVARUN.DAT", "RUN1 1 0 0\r\n", listReadTwoRuns,
                               "^.*KOVARUN\\.DAT, line 2: end of file$"}));

// Output written before a stop reaches its file as the stop unwinds.
TEST(InputFileStopOutputs, StopFlushesOpenOutputs) {
  ScratchDirectory dir("stop-flush");
  const std::string input = dir.write("IN.DAT", "");
  const std::string output = dir.file("RUN.OUT");
  auto run = [&] {
    OutputFile out;
    out.open(output);
    Layout("(A)").write(out, "BEFORE THE STOP");
    InputFile file(input);
    file.require(Layout("()").read(file));
  };
  EXPECT_TRUE(stops(run, ExitStatus::kBadInput, "IN\\.DAT, line 1: end of file"));
  EXPECT_EQ(dir.read("RUN.OUT"), "BEFORE THE STOP\r\n");
}

TEST(Stop, MessagesNameTheFileFirst) {
  EXPECT_EQ(Stop::inFile(ExitStatus::kSystemFailure, "R.DLY", "cannot write: No space left on device").message(),
            "R.DLY: cannot write: No space left on device");
  EXPECT_EQ(Stop::atLine(ExitStatus::kBadInput, "SITES.LST", 2, "what").message(), "SITES.LST, line 2: what");
  EXPECT_EQ(Stop::atLine(ExitStatus::kBadInput, "S", 3, "x").status(), ExitStatus::kBadInput);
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

// The buffer goes to the file whole each time it fills: a long output goes
// out in blocks of 64 KiB, and only the rest at the close is shorter.
TEST(OutputFile, WritesGoOutInBlocksOfTheBufferSize) {
  MemoryFileSystem files;
  const Layout layout("(2X,3I4,6F6.2)");
  OutputFile out;
  out.open("RUN.DLY", files);
  for (std::int32_t day = 1; day <= 5000; ++day)
    layout.write(out, std::int32_t{1990}, std::int32_t{1}, day, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f);
  // 5000 records of 52 bytes fill three blocks; they go to the file while
  // the records go on, the rest stays in the buffer.
  out.writeRaw(std::string(200000, 'x'));  // one write larger than the buffer
  out.close();
  const size_t total = 5000 * 52 + 200000;
  std::vector<size_t> expected(total / 65536, 65536);
  expected.push_back(total % 65536);
  EXPECT_EQ(files.writes("RUN.DLY"), expected);
  EXPECT_EQ(files.content("RUN.DLY").size(), total);
  EXPECT_TRUE(files.closed("RUN.DLY"));
}

TEST(OutputFile, FlushWritesTheRest) {
  MemoryFileSystem files;
  OutputFile out;
  out.open("RUN.OUT", files);
  out.writeRecord("A");
  EXPECT_EQ(files.content("RUN.OUT"), "");
  out.flush();
  EXPECT_EQ(files.content("RUN.OUT"), "A\r\n");
  out.flush();
  EXPECT_EQ(files.writes("RUN.OUT"), std::vector<size_t>{3}) << "nothing left: no empty write";
}

// A full disk: the write that does not fit stops with the file and the
// system's reason; what follows is dropped, and closing does not report again.
TEST(OutputFile, WriteFailureStops) {
  MemoryFileSystem files;
  files.failWrites("RUN.DLY", 100000, ENOSPC);
  OutputFile out;
  out.open("RUN.DLY", files);
  const std::string record(50, 'r');
  EXPECT_TRUE(stops(
      [&] {
        for (int i = 0; i < 10000; ++i) out.writeRecord(record);
      },
      ExitStatus::kSystemFailure, "^RUN\\.DLY: cannot write: No space left on device$"));
  EXPECT_EQ(files.content("RUN.DLY").size(), 100000u) << "what fitted is there";
  EXPECT_FALSE(out.isOpen());
  out.writeRecord(record);  // dropped
  EXPECT_FALSE(out.abandon());
  out.close();
  EXPECT_EQ(files.content("RUN.DLY").size(), 100000u);
}

// Full blocks are written while the next one fills: a block that fails
// there is still reported, at the next block or at the latest when the file
// is closed or abandoned, and nothing after it reaches the file.
TEST(OutputFile, FailureOfABlockWrittenInTheBackgroundIsReported) {
  const std::string record(50, 'r');
  {
    MemoryFileSystem files;
    files.failWrites("RUN.DLY", 10, ENOSPC);
    OutputFile out;
    out.open("RUN.DLY", files);
    for (int i = 0; i < 1300; ++i) out.writeRecord(record);  // one full block and a part
    EXPECT_TRUE(stops([&] { out.close(); }, ExitStatus::kSystemFailure,
                      "^RUN\\.DLY: cannot write: No space left on device$"));
    EXPECT_EQ(files.content("RUN.DLY").size(), 10u);
  }
  {
    MemoryFileSystem files;
    files.failWrites("RUN.DLY", 10, ENOSPC);
    OutputFile out;
    out.open("RUN.DLY", files);
    for (int i = 0; i < 1300; ++i) out.writeRecord(record);
    EXPECT_FALSE(out.abandon()) << "the stop's close knows the block failed";
    EXPECT_EQ(files.content("RUN.DLY").size(), 10u) << "the rest is not written after the failed block";
  }
}

// Blocks of several files at once each reach their own file, whole and in order.
TEST(OutputFile, BlocksOfSeveralFilesReachTheirFiles) {
  MemoryFileSystem files;
  OutputFile a, b;
  a.open("A.DLY", files);
  b.open("B.DLY", files);
  std::string expectedA, expectedB;
  for (int i = 0; i < 20000; ++i) {
    const std::string ra = "A" + std::to_string(i), rb = "B" + std::to_string(i * 7);
    a.writeRecord(ra);
    b.writeRecord(rb);
    expectedA += ra + "\r\n";
    expectedB += rb + "\r\n";
  }
  a.close();
  b.close();
  EXPECT_EQ(files.content("A.DLY"), expectedA);
  EXPECT_EQ(files.content("B.DLY"), expectedB);
}

TEST(OutputFile, FailureOfTheLastWriteAtCloseStops) {
  MemoryFileSystem files;
  files.failWrites("RUN.ERR", 2, ENOSPC);
  OutputFile out;
  out.open("RUN.ERR", files);
  out.writeRecord("HEADER");
  EXPECT_TRUE(stops([&] { out.close(); }, ExitStatus::kSystemFailure, "^RUN\\.ERR: cannot write: No space"));
}

TEST(OutputFile, CloseFailureStops) {
  MemoryFileSystem files;
  files.failClose("RUN.OUT", EIO);
  OutputFile out;
  out.open("RUN.OUT", files);
  out.writeRecord("A");
  EXPECT_TRUE(stops([&] { out.close(); }, ExitStatus::kSystemFailure,
                    "^RUN\\.OUT: cannot close: Input/output error$"));
  EXPECT_EQ(files.content("RUN.OUT"), "A\r\n");
  EXPECT_FALSE(out.isOpen());
}

TEST(OutputFile, DevFullStopsAtTheFirstBlock) {
  OutputFile out;
  out.open("/dev/full");
  out.writeRecord("fits in the buffer");
  EXPECT_TRUE(stops([&] { out.close(); }, ExitStatus::kSystemFailure,
                    "^/dev/full: cannot write: No space left on device$"));
}

// What a stop leaves buffered still goes to the file as the stop unwinds.
TEST(OutputFile, AbandonWritesWhatIsBuffered) {
  MemoryFileSystem files;
  OutputFile out;
  out.open("RUN.OUT", files);
  out.writeRecord("LAST");
  EXPECT_TRUE(out.abandon());
  EXPECT_EQ(files.content("RUN.OUT"), "LAST\r\n");
  EXPECT_TRUE(files.closed("RUN.OUT"));
}

TEST(OutputFile, NameWithAControlCharacterStops) {
  MemoryFileSystem files;
  OutputFile out;
  EXPECT_TRUE(stops([&] { out.open(std::string("A\0B.OUT", 7), files); }, ExitStatus::kBadInput,
                    "control character"));
  EXPECT_FALSE(files.exists("A"));
}

TEST(OutputFile, UncreatableFileStops) {
  ScratchDirectory dir("uncreatable");
  const std::string path = dir.file("no/such/dir/RUN.OUT");
  OutputFile out;
  EXPECT_TRUE(stops([&] { out.open(path); }, ExitStatus::kSystemFailure,
                    "RUN\\.OUT: cannot create: No such file or directory$"));
  EXPECT_FALSE(out.isOpen());
}

}  // namespace
}  // namespace kova
