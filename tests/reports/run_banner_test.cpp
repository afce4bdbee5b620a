/*
 * Checks the banner printed at the head of report pages, the header of the error report and the
 * clock taken at the start of a run. The fixture fills a banner with padded titles and file names,
 * and write() puts it in a file of the test's own directory and returns the lines. Names and
 * titles have fixed widths, so trailing blanks and cut-off text are part of what is compared.
 */
#include "reports/run_banner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inputs/run_record.h"
#include "inputs/site_lines.h"
#include "support/run_directory.h"
#include "textio/text_file.h"

namespace kova {
namespace {

using testing::padded;
using testing::RunDirectory;

class RunBannerTest : public ::testing::Test {
 protected:
  RunBannerTest() : dir_(::testing::UnitTest::GetInstance()->current_test_info()->name()) {
    banner_.clock = {2022, 7, 5, 9, 5, 3};
    banner_.titles = {padded("FIRST TITLE", 80), padded("SECOND", 80), std::string(80, 'X')};
    // Names are stored twenty wide, but the banner prints twelve columns of them. This one fills
    // all twenty and so loses its last eight characters.
    banner_.siteFileName = padded("ABCDEFGHIJKLMNOP.DAT", 20);
    banner_.statisticsFileName = padded("S.DAT", 20);
    banner_.windFileName = padded("WINDFILE1234X", 20);
  }
  std::vector<std::string> write(bool withInputFiles) {
    OutputFile summary;
    summary.open((dir_.path() / "RUN.OUT").string());
    banner_.write(summary, withInputFiles);
    summary.close();
    return dir_.lines("RUN.OUT");
  }
  RunDirectory dir_;
  RunBanner banner_;
};

TEST_F(RunBannerTest, WithoutInputFiles) {
  const std::vector<std::string> expected = {
      "1",
      "    KOVA v.0722  2022   7   5   9: 5: 3",
      "",
      std::string(10, ' ') + padded("FIRST TITLE", 80),
      std::string(10, ' ') + padded("SECOND", 80),
      std::string(10, ' ') + std::string(80, 'X'),
      "     ABCDEFGHIJKL",
  };
  EXPECT_EQ(write(false), expected);
}

TEST_F(RunBannerTest, WithInputFilesNamesAreTwelveColumns) {
  std::vector<std::string> lines = write(true);
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[6], "     ABCDEFGHIJKL");
  // A short name keeps its padding up to twelve columns, and the thirteenth character of the wind
  // file name is dropped.
  EXPECT_EQ(lines[7], "     S.DAT       ");
  EXPECT_EQ(lines[8], "     WINDFILE1234");
  EXPECT_EQ(dir_.read("RUN.OUT").substr(0, 3), "1\r\n") << "records end with CR LF";
}

// Hours, minutes and seconds are two columns each, filled with blanks: second 7 prints as ": 7",
// not ":07".
TEST_F(RunBannerTest, TimeWithoutLeadingZeros) {
  struct Case {
    RunClock clock;
    const char* line;
  } const cases[] = {
      {{2024, 1, 2, 0, 0, 7}, "    KOVA v.0722  2024   1   2   0: 0: 7"},
      {{1999, 12, 31, 23, 59, 59}, "    KOVA v.0722  1999  12  31  23:59:59"},
  };
  for (const Case& c : cases) {
    banner_.clock = c.clock;
    std::vector<std::string> lines = write(false);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], c.line);
  }
}

TEST_F(RunBannerTest, ShortTitleReadFromTheSiteFileIsPaddedTo80) {
  // One title shorter than 80, one empty and one longer: the first two are filled with blanks and
  // the third loses its last ten characters.
  dir_.write("SITE.DAT", {"SHORT TITLE", "", std::string(90, 'Y')});
  InputFile site((dir_.path() / "SITE.DAT").string());
  readTitles(site, banner_.titles);
  std::vector<std::string> lines = write(false);
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[3], std::string(10, ' ') + "SHORT TITLE" + std::string(69, ' '));
  EXPECT_EQ(lines[4], std::string(90, ' '));
  EXPECT_EQ(lines[5], std::string(10, ' ') + std::string(80, 'Y'));
}

TEST_F(RunBannerTest, ErrorReportHeaderEndsTheNameInColumn80) {
  OutputFile errors;
  errors.open((dir_.path() / "RUN.ERR").string());
  writeErrorReportHeader(errors, rightAdjusted(padded("FARM", 20)));
  writeErrorReportHeader(errors, "ABCDEFGHIJKLMNOPQRST");
  errors.close();
  // A name of twenty fills columns 61 to 80. FARM is right-adjusted in that width first, so it has
  // 60 + 16 = 76 blanks before it.
  EXPECT_EQ(dir_.read("RUN.ERR"), std::string(76, ' ') + "FARM\r\n" + std::string(60, ' ') + "ABCDEFGHIJKLMNOPQRST\r\n");
}

TEST(RecordRunStart, FieldsAreInTheirRanges) {
  RunClock c = recordRunStart();
  EXPECT_GE(c.year, 2000);
  EXPECT_GE(c.month, 1);
  EXPECT_LE(c.month, 12);
  EXPECT_GE(c.day, 1);
  EXPECT_LE(c.day, 31);
  EXPECT_LE(c.hour, 23);
  EXPECT_LE(c.minute, 59);
  // 60 is allowed because the C library's seconds can include a leap second.
  EXPECT_LE(c.second, 60);
}

}  // namespace
}  // namespace kova
