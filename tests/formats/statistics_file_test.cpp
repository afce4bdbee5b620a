#include "formats/statistics_file.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "textio/layout.h"

namespace kova {
namespace {

TEST(StatisticsLayoutProbe, FirstTenColumnsReadAsOneNumber) {
  struct Case {
    const char* line;
    StatisticsLayout expected;
  } const cases[] = {
      {"      25.3      26.1", StatisticsLayout::kWide},
      {"        -7        -5", StatisticsLayout::kWide},
      {" -2.50  1.20  3.40", StatisticsLayout::kNarrow},  // two decimal points
      {"  12.3  14.5  16.0", StatisticsLayout::kWide},    // reads as 12.314
      {"    15  -3.5", StatisticsLayout::kNarrow},        // a minus sign after a digit
      {"", StatisticsLayout::kWide},                      // blank: a successful read of 0
      {"   7", StatisticsLayout::kWide},                  // short line padded with blanks
  };
  for (const Case& c : cases) EXPECT_EQ(statistics_file::probe(c.line), c.expected) << '"' << c.line << '"';
}

TEST(StatisticsFileLines, EachLineFillsItsOwnMember) {
  // Every line's member is a different MonthlyValues, in file order.
  StationParameters s;
  std::set<const MonthlyValues*> members;
  int expected = statistics_file::kFirstLine;
  for (const statistics_file::LineEntry& e : statistics_file::kLines) {
    EXPECT_EQ(statistics_file::number(e.line), expected++) << e.name;
    EXPECT_TRUE(members.insert(&e.member(s)).second) << e.name;
  }
  EXPECT_EQ(&statistics_file::entryOf(statistics_file::Line::kWindSpeed).member(s), &s.statisticsWindSpeed);
  EXPECT_EQ(&statistics_file::entryOf(statistics_file::Line::kRainSd).member(s), &s.SDRF());
}

TEST(StatisticsFileLayouts, MonthColumnsAreTheLayoutsFields) {
  for (StatisticsLayout layout : {StatisticsLayout::kWide, StatisticsLayout::kNarrow}) {
    const std::vector<Layout::FieldColumns> fields = statistics_file::lineLayout(layout).fieldColumns();
    ASSERT_EQ(fields.size(), 12u);
    for (int m = 1; m <= 12; ++m) {
      EXPECT_EQ(statistics_file::monthColumns(layout, m).first, fields[static_cast<size_t>(m - 1)].firstColumn);
      EXPECT_EQ(statistics_file::monthColumns(layout, m).width, fields[static_cast<size_t>(m - 1)].width);
    }
  }
  EXPECT_EQ(statistics_file::layoutName(StatisticsLayout::kWide), "wide layout 12F10.0");
  EXPECT_EQ(statistics_file::layoutName(StatisticsLayout::kNarrow), "narrow layout 12F6.0");
}

}  // namespace
}  // namespace kova
