#include "formats/daily_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_directory.h"
#include "textio/layout.h"
#include "textio/text_file.h"

namespace kova {
namespace {

using daily_record::Field;
using daily_record::RecordText;
using daily_record::TrailerField;

// The columns the readers take from the header must be where Layout's own
// parser puts each field: the record's, the trailer's and the measured
// read's.
TEST(DailyRecordColumns, AreWhereTheLayoutsPutTheFields) {
  const std::vector<Layout::FieldColumns> plain = Layout(daily_record::kNotation.view()).fieldColumns();
  ASSERT_EQ(plain.size(), 9u);
  for (int f = 0; f < 9; ++f) {
    EXPECT_EQ(daily_record::columnsOf(static_cast<Field>(f)).first, plain[static_cast<size_t>(f)].firstColumn) << f;
    EXPECT_EQ(daily_record::columnsOf(static_cast<Field>(f)).width, plain[static_cast<size_t>(f)].width) << f;
  }
  const std::vector<Layout::FieldColumns> trailer = Layout(daily_record::kTrailerNotation).fieldColumns();
  for (TrailerField f :
       {TrailerField::kRunName, TrailerField::kLatitude, TrailerField::kLongitude, TrailerField::kElevation}) {
    EXPECT_EQ(daily_record::columnsOf(f).first, trailer[static_cast<size_t>(f)].firstColumn);
    EXPECT_EQ(daily_record::columnsOf(f).width, trailer[static_cast<size_t>(f)].width);
  }
  // The trailer keeps the record's columns for the day itself.
  for (int f = 0; f < 9; ++f)
    EXPECT_EQ(trailer[static_cast<size_t>(f)].firstColumn, plain[static_cast<size_t>(f)].firstColumn);
  EXPECT_EQ(daily_record::kRecordLength, 50);
  EXPECT_EQ(daily_record::kDateColumns.first, 3);
  EXPECT_EQ(daily_record::kDateColumns.width, 12);
  const std::vector<Layout::FieldColumns> measured = daily_record::measuredDayLayout().fieldColumns();
  EXPECT_EQ(daily_record::kMeasuredRadiationColumns.first, measured[0].firstColumn);
  EXPECT_EQ(daily_record::kUnreadRadiationColumns.first, 15);
  EXPECT_EQ(daily_record::kUnreadRadiationColumns.width, 1);
}

// What the writer writes, the reader takes apart again, trailer included.
TEST(DailyRecordText, ReadsBackWhatTheWriterWrote) {
  testing::RunDirectory dir("DailyRecordText");
  OutputFile daily;
  daily.open((dir.path() / "RUN.DLY").string());
  const DailyRecordValues day{1990, 3, 5, 12.345f, -3.5f, -11.25f, 0.0f, 0.8f, 4.0f};
  daily_record::write(daily, day);
  daily_record::writeWithTrailer(daily, day, {"            RUN NAME", 45.5f, -93.25f, 250.0f, 2024, 6, 7});
  daily.close();
  const std::vector<std::string> lines = dir.lines("RUN.DLY");
  ASSERT_EQ(lines.size(), 2u);

  const RecordText plain(lines[0]);
  EXPECT_FALSE(plain.hasTrailer());
  EXPECT_EQ(plain.field(Field::kYear), "1990");
  EXPECT_EQ(plain.field(Field::kDay), "   5");
  EXPECT_EQ(plain.date(), "1990   3   5");
  const char* weather[] = {" 12.35", " -3.50", "-11.25", "  0.00", "  0.80", "  4.00"};
  for (int k = 0; k < daily_record::kWeatherFields; ++k) EXPECT_EQ(plain.weather(k), weather[k]) << k;

  const RecordText withTrailer(lines[1]);
  ASSERT_TRUE(withTrailer.hasTrailer());
  EXPECT_EQ(withTrailer.field(Field::kRadiation), "  12.3");  // fewer decimals beside the trailer
  EXPECT_EQ(withTrailer.trailer(TrailerField::kRunName), "            RUN NAME");
  EXPECT_EQ(withTrailer.trailer(TrailerField::kLatitude), "  45.50");
  EXPECT_EQ(withTrailer.trailer(TrailerField::kLongitude), " -93.25");
  EXPECT_EQ(withTrailer.trailer(TrailerField::kElevation), "  250.0");
}

TEST(DailyRecordText, ShortLinesGiveShortFields) {
  const RecordText r("  1990   3");
  EXPECT_EQ(r.field(Field::kMonth), "   3");
  EXPECT_EQ(r.field(Field::kDay), "");
  EXPECT_EQ(r.weather(0), "");
  EXPECT_FALSE(r.hasTrailer());
}

TEST(DailyRecordFollowedYear, AYearOfAsterisksFollowsTheRecordBefore) {
  struct Case {
    const char* field;
    bool previous;
    int month, day;
    std::optional<std::int32_t> expected;
  } const cases[] = {
      {"****", true, 1, 2, 10000},                                              // a later day of the same year
      {"****", true, 1, 1, 10001},                                              // the same day again: the next year
      {"****", true, 12, 31, 10000},      {"****", false, 1, 2, std::nullopt},  // nothing to follow
      {"9999", true, 1, 2, std::nullopt},                                       // a year that is written
  };
  const daily_record::RecordDate before{10000, 1, 1};
  for (const Case& c : cases)
    EXPECT_EQ(daily_record::followedYear(c.field, c.previous ? std::optional(before) : std::nullopt, c.month, c.day),
              c.expected)
        << c.field << " " << c.month << "-" << c.day;
}

}  // namespace
}  // namespace kova
