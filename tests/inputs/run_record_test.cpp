// The run record of the run control file, its console echo and its output files.

#include "inputs/run_record.h"

#include <gtest/gtest.h>

#include <string>

#include "support/memory_files.h"
#include "support/run_directory.h"
#include "textio/memory_file_system.h"

namespace kova {
namespace {

using testing::memoryFile;
using testing::padded;

TEST(RunRecord, KeepsValuesLeftOut) {
  InputFile runs = memoryFile("KOVARUN.DAT", {"FIRST 11 12 13", "SECOND /", "THIRD,,22,23", "'A B, C' 31 32 33",
                                              "ABCDEFGHIJKLMNOPQRSTUVWX 41 42 43", "SPLIT 51", "52 53 IGNORED",
                                              "LAST 61 62 63"});
  RunRecord record;
  struct Expected {
    std::string name;
    int site, statistics, wind;
  };
  const Expected expected[] = {
      {"FIRST", 11, 12, 13},
      {"SECOND", 11, 12, 13},  // slash: numbers of the previous record
      {"THIRD", 11, 22, 23},   // empty value: site number of the previous record
      {"A B, C", 31, 32, 33},  // quoted name with a blank and a comma
      {"ABCDEFGHIJKLMNOPQRST", 41, 42, 43},  // 24 characters keep the first 20
      {"SPLIT", 51, 52, 53},                 // continues on the next line, skips its rest
      {"LAST", 61, 62, 63},
  };
  for (const Expected& e : expected) {
    ASSERT_TRUE(readRunRecord(runs, record).ok()) << e.name;
    EXPECT_EQ(record.runName, padded(e.name, 20));
    EXPECT_EQ(record.siteNumber, e.site) << e.name;
    EXPECT_EQ(record.statisticsNumber, e.statistics) << e.name;
    EXPECT_EQ(record.windNumber, e.wind) << e.name;
  }
}

TEST(RunRecord, ReportsEndOfFile) {
  InputFile runs = memoryFile("KOVARUN.DAT", {"ONLY 1 2 3"});
  RunRecord record;
  ASSERT_TRUE(readRunRecord(runs, record).ok());
  EXPECT_EQ(readRunRecord(runs, record).condition, ReadCondition::kEndOfFile);
}

// A NUL would cut the output names short (A\0B.OUT is the file A), and other
// control characters make names no console shows as they are.
TEST(RunRecord, ANameWithAControlCharacterIsAReadError) {
  for (const std::string& name : {std::string("'A\0B' 1 1 1", 11), std::string("'A\tB' 1 1 1"),
                                  std::string("'AB\x1b' 1 1 1"), std::string("'A\x7f' 1 1 1")}) {
    InputFile runs = InputFile::fromText("KOVARUN.DAT", "OK 1 1 1\r\n" + name + "\r\n");
    RunRecord record;
    ASSERT_TRUE(readRunRecord(runs, record).ok());
    ReadResult second = readRunRecord(runs, record);
    EXPECT_EQ(second.condition, ReadCondition::kReadError) << name;
    EXPECT_NE(second.detail.find("control character"), std::string::npos) << second.detail;
  }
}

TEST(RunRecord, EchoLineShowsTheNameAsRead) {
  RunRecord record;
  record.runName = padded(" AB", 20);
  EXPECT_EQ(runEchoLine(record), "  ASTN     AB                 ");
}

TEST(RightAdjusted, MovesTrailingBlanksToTheFront) {
  EXPECT_EQ(rightAdjusted(padded("AB", 20)), std::string(18, ' ') + "AB");
  EXPECT_EQ(rightAdjusted(padded("A B", 20)), std::string(17, ' ') + "A B");
  EXPECT_EQ(rightAdjusted(padded(" AB", 20)), std::string(18, ' ') + "AB");
  EXPECT_EQ(rightAdjusted("ABCDEFGHIJKLMNOPQRST"), "ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(rightAdjusted(std::string(20, ' ')), std::string(20, ' '));
}

TEST(RunOutputs, SameRunNameContinuesTheOpenFiles) {
  MemoryFileSystem files;
  RunOutputs outputs;
  RunRecord first;
  first.runName = padded("SAME", 20);
  openRunOutputs(first, outputs, files);
  outputs.summary.writeRecord("FIRST RUN");
  RunRecord second;
  second.runName = padded("SAME", 20);
  EXPECT_TRUE(continuesOutputs(second, outputs));
  openRunOutputs(second, outputs, files);
  outputs.summary.writeRecord("SECOND RUN");
  RunRecord other;
  other.runName = padded("OTHER", 20);
  EXPECT_FALSE(continuesOutputs(other, outputs));
  openRunOutputs(other, outputs, files);
  EXPECT_EQ(files.content("SAME.OUT"), "FIRST RUN\r\nSECOND RUN\r\n") << "closed when the next run's opened";
  EXPECT_EQ(outputs.errors.name(), "OTHER.ERR");
}

TEST(RunOutputs, NamesAreTheTrimmedRunNameAndExtension) {
  struct Case {
    std::string runName, base;
  } const cases[] = {{"AB  ", "AB"}, {"A B", "A B"}, {"AB", "AB"}, {" AB", "AB"}, {"WHEAT1", "WHEAT1"}};
  for (const Case& c : cases) {
    MemoryFileSystem files;
    RunRecord record;
    record.runName = padded(c.runName, 20);
    RunOutputs outputs;
    openRunOutputs(record, outputs, files);
    EXPECT_EQ(outputs.summary.name(), c.base + ".OUT");
    EXPECT_EQ(outputs.daily.name(), c.base + ".DLY");
    EXPECT_EQ(outputs.errors.name(), c.base + ".ERR");
    EXPECT_EQ(record.runName, std::string(20 - c.base.size(), ' ') + c.base) << "right-adjusted after opening";
    outputs.summary.close();
    outputs.daily.close();
    outputs.errors.close();
    for (const char* ext : {".OUT", ".DLY", ".ERR"}) EXPECT_TRUE(files.exists(c.base + ext)) << c.base << ext;
  }
}

}  // namespace
}  // namespace kova
