/*
 * Checks the text of the general information section and of the table rows that the reports share.
 * Each test passes one or more writers to written(), which runs them on a fresh in-memory file and
 * returns the records. Whole lines are compared where the text is fixed, and single columns where
 * the layout of numbers matters. Blank records are part of the expected output, because the
 * writers produce the spacing themselves.
 */
#include "reports/general_information.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/memory_files.h"
#include "support/run_directory.h"
#include "textio/memory_file_system.h"
#include "textio/text_file.h"

namespace kova {
namespace {


class GeneralInformationTest : public ::testing::Test {
 protected:
  // Opens RUN.OUT anew on each call, so a test may call it repeatedly and get only the records of
  // the latest writer. The file is closed before it is read.
  std::vector<std::string> written(const std::function<void(OutputFile&)>& write) {
    OutputFile summary;
    summary.open("RUN.OUT", files_);
    write(summary);
    summary.close();
    return testing::recordsOf(files_.content("RUN.OUT"));
  }
  MemoryFileSystem files_;
};

TEST_F(GeneralInformationTest, HeadingAndVariableNames) {
  std::vector<std::string> lines = written([](OutputFile& f) { writeGeneralInformationHeading(f); });
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], " " + std::string(20, '_') + "GENERAL INFORMATION" + std::string(22, '_'));
  EXPECT_EQ(lines[3], "");
  EXPECT_EQ(lines[4], "");
  EXPECT_EQ(lines[5], " -----VARIABLE NAMES");
  // Number i ends in column 5i - 1; label i fills columns 5i - 3 to 5i.
  const std::string& numbers = lines[6];
  // The number line runs to 20 and so to column 99, although only fifteen labels stand below it.
  EXPECT_EQ(numbers.size(), 99u);
  for (int i = 1; i <= 20; ++i) {
    std::string n = std::to_string(i);
    // Takes the digits that end at the number's last column: for 10 that is two characters from
    // index 5 * 10 - 1 - 2 = 47, columns 48 and 49.
    EXPECT_EQ(numbers.substr(static_cast<size_t>(5 * i - 1) - n.size(), n.size()), n) << i;
  }
  EXPECT_EQ(lines[7], "  TMX  TMN  RAD PRCP SNOF WSPD RHUM   EI DAYP DAYW HRLT ALPH SDMX SDMN TEMP");
}

TEST_F(GeneralInformationTest, RunLines) {
  RunParameters run;
  run.years = 20;
  run.beginYear = 1980;
  run.beginMonth = 1;
  run.beginDay = 15;
  StationParameters station;
  station.latitude = -33.5f;
  station.longitude = 151.25f;
  station.elevation = 1234.56f;
  // The flag alters only the leap year line; the other five must stay the same for both values.
  for (int ignore : {0, 1}) {
    run.ignoreLeapYears = ignore;
    std::vector<std::string> lines = written([&](OutputFile& f) { writeGeneralInformationRun(f, run, station); });
    const std::vector<std::string> expected = {
        "         SIMULATION DURATION =   20 Y",
        "         BEGINNING DATE = 1980   1  15",
        ignore > 0 ? "         LEAP YEAR IGNORED" : "         LEAP YEAR CONSIDERED",
        "         LATITUDE =  -33.50DEG",
        "         LONGITUDE =  151.25DEG",
        "         ELEVATION =  1234.6 M",
    };
    EXPECT_EQ(lines, expected);
  }
}

TEST_F(GeneralInformationTest, WeatherDataLines) {
  MonthlyValues corrections;
  // Gives each month its own value, 1.01 to 1.12, so a month left out or out of order would show
  // in the line.
  for (int m = 1; m <= 12; ++m) corrections[m] = 1.0f + 0.01f * static_cast<float>(m);
  std::vector<std::string> lines = written([&](OutputFile& f) {
    writeWeatherDataHeading(f, 10.0f);
    writeWetDryCoefficientLine(f, 0.75f);
    writeExponentialLine(f, 1.3f);
    writeSkewedNormalLine(f);
    writeRainCorrectionLine(f, corrections);
    writeHeatUnitsLine(f, 4321.4f);
  });
  // The blank records come from the writers: the correction line follows the skewed normal line
  // directly, while the heat units line brings its own blank. Whole numbers keep their decimal
  // point, as in 10. and 4321.
  const std::vector<std::string> expected = {
      "",
      "",
      " " + std::string(20, '_') + "WEATHER DATA" + std::string(24, '_'),
      "",
      "         PERIOD OF RECORD FOR P5MX = 10. Y",
      "",
      "         WET-DRY PROB COEF =   0.750",
      "",
      "         RAINFALL DIST IS EXPONENTIAL--PARM =  1.30",
      "",
      "         RAINFALL DIST IS SKEWED NORMAL",
      "  1.01  1.02  1.03  1.04  1.05  1.06  1.07  1.08  1.09  1.10  1.11  1.12",
      "",
      "         ANNUAL HEAT UNITS =    4321. C",
  };
  EXPECT_EQ(lines, expected);
}

TEST_F(GeneralInformationTest, InputsLineForEachListLength) {
  const std::string_view labels[4] = {"RHUM", "WSPD", " RAD", "TEMP"};
  const char* const expected[5] = {
      "         **********RAIN IS INPUT**********",
      "         **********RAIN, RHUM, ARE INPUT**********",
      "         **********RAIN, RHUM, WSPD, ARE INPUT**********",
      "         **********RAIN, RHUM, WSPD,  RAD, ARE INPUT**********",
      "         **********RAIN, RHUM, WSPD,  RAD, TEMP, ARE INPUT**********",
  };
  // Passes the first n labels. With none the wording changes to IS INPUT; otherwise each label is
  // followed by a comma, the last one too. " RAD" carries its own leading blank, hence the two
  // blanks before it.
  for (size_t n = 0; n <= 4; ++n) {
    std::vector<std::string> lines =
        written([&](OutputFile& f) { writeInputsLine(f, std::span<const std::string_view>(labels, n)); });
    EXPECT_EQ(lines, (std::vector<std::string>{"", expected[n]})) << n;
  }
  std::vector<std::string> all = written([](OutputFile& f) { writeAllGeneratedLine(f); });
  EXPECT_EQ(all, (std::vector<std::string>{
                     "", "         **********RAIN, TEMP, RAD, WIND SPEED, & REL HUM ARE GENERATED**********"}));
}

TEST_F(GeneralInformationTest, MonthHeaderColumns) {
  std::vector<std::string> lines = written([](OutputFile& f) { writeMonthHeader(f, 1990); });
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string(59, ' ') + "1990");
  const char* const months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  // Names are nine columns apart like the values below them. JAN ends at index 12, one short of
  // index 13 where January's value ends, and YR is placed the same way over the annual value.
  for (int m = 0; m < 12; ++m) EXPECT_EQ(lines[1].substr(static_cast<size_t>(10 + 9 * m), 3), months[m]);
  EXPECT_EQ(lines[1].size(), 121u);
  EXPECT_EQ(lines[1].substr(118), " YR");
}

TEST_F(GeneralInformationTest, TableRowLayouts) {
  MonthlyValues values;
  for (int m = 1; m <= 12; ++m) values[m] = static_cast<float>(m) + 0.25f;  // 1.25 .. 12.25: exact in binary
  // With two decimals 1234567.00 takes ten characters and overflows a field of nine; with one
  // decimal 1234567.0 fits exactly, so the same value tells the two layouts apart.
  values[3] = 1234567.0f;  // too wide for F9.2
  values[4] = -0.5f;
  std::vector<std::string> lines = written([&](OutputFile& f) {
    writeTableRow(f, RowLayout::kR13, " TMX", values, 12.5f);
    writeTableRow(f, RowLayout::kR13P, "PRCP", values, 1234.56f);
    writeTableRow(f, RowLayout::kR12, "SDRF", values);
    writeTableRow(f, RowLayout::kR12P, "PW/D", values);
    writeTableRow(f, RowLayout::kR13Whole, "  EI", values, 99.6f);
  });
  ASSERT_EQ(lines.size(), 5u);
  // Rows keep the same width whether or not they have an annual value, so the right-hand labels
  // line up.
  for (const std::string& line : lines) EXPECT_EQ(line.size(), 128u) << line;
  // Nine characters per month from index 5; month 12 ends just before the annual field at 113.
  auto month = [](const std::string& line, int m) { return line.substr(static_cast<size_t>(9 * m - 4), 9); };
  auto annual = [](const std::string& line) { return line.substr(113, 9); };
  // R13
  EXPECT_EQ(lines[0].substr(0, 5), "  TMX");
  EXPECT_EQ(month(lines[0], 1), "     1.25");
  EXPECT_EQ(month(lines[0], 3), "*********");
  EXPECT_EQ(month(lines[0], 4), "    -0.50");
  EXPECT_EQ(month(lines[0], 12), "    12.25");
  EXPECT_EQ(annual(lines[0]), "    12.50");
  EXPECT_EQ(lines[0].substr(122), "   TMX");
  // R13P
  EXPECT_EQ(month(lines[1], 4), "     -0.5");
  EXPECT_EQ(month(lines[1], 3), "1234567.0");
  EXPECT_EQ(annual(lines[1]), "   1234.6");
  EXPECT_EQ(lines[1].substr(122), "  PRCP");
  // R12: eleven blanks where the annual value would be.
  EXPECT_EQ(month(lines[2], 12), "    12.25");
  EXPECT_EQ(lines[2].substr(113), std::string(11, ' ') + "SDRF");
  // R12P
  EXPECT_EQ(month(lines[3], 1), "    1.250");
  EXPECT_EQ(lines[3].substr(0, 5), " PW/D");
  EXPECT_EQ(lines[3].substr(113), std::string(11, ' ') + "PW/D");
  // Whole numbers
  EXPECT_EQ(month(lines[4], 5), "       5.");
  // Whole-number rows round and keep the point, so 99.6 prints as 100. with no digits after it.
  EXPECT_EQ(annual(lines[4]), "     100.");
}

}  // namespace
}  // namespace kova
