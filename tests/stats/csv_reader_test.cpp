/*
 * Checks the CSV splitter on short literal texts, then the observed-series reader built for lists
 * of CSV lines. The splitter tests look at fields, starting lines and error text separately, so a
 * failure points at one of the three. The series tests carry CSV lines on to parsed days, and one
 * of them further to monthly summaries. The texts are held in memory, so names such as t.csv serve
 * as labels in error messages.
 */
#include "tools/stats/series/csv_reader.h"

#include <gtest/gtest.h>

#include "textio/stop.h"
#include "tools/stats/analysis/monthly_summary.h"
#include "tools/stats/series/observed_series.h"

namespace kova::stats {
namespace {

using Records = std::vector<std::vector<std::string>>;

// Keeps the fields alone, so that a table of cases can state its expected records without a line
// number for each.
Records fieldsOf(const std::vector<CsvRecord>& records) {
  Records out;
  for (const CsvRecord& r : records) out.push_back(r.fields);
  return out;
}

// The cases of RFC 4180, section 2, and the leniencies the reader allows.
TEST(CsvReader, SplitsRecordsAsRfc4180Defines) {
  struct Case {
    const char* what;
    std::string text;
    Records expected;
  };
  const Case cases[] = {
      {"records end with CR LF", "aaa,bbb,ccc\r\nzzz,yyy,xxx\r\n", {{"aaa", "bbb", "ccc"}, {"zzz", "yyy", "xxx"}}},
      {"the last record may lack its line end", "aaa,bbb,ccc\r\nzzz,yyy,xxx", {{"aaa", "bbb", "ccc"}, {"zzz", "yyy", "xxx"}}},
      {"a lone LF ends a record too", "a,b\nc,d\n", {{"a", "b"}, {"c", "d"}}},
      {"fields may be quoted", "\"aaa\",\"bbb\",\"ccc\"\r\n", {{"aaa", "bbb", "ccc"}}},
      {"a quoted field holds commas", "\"NEW YORK CNTRL PK TWR, NY US\",2012-01-01,3.1\r\n",
       {{"NEW YORK CNTRL PK TWR, NY US", "2012-01-01", "3.1"}}},
      {"a quoted field holds a line end", "\"aaa\",\"b\r\nbb\",\"ccc\"\r\nzzz,yyy,xxx\r\n",
       {{"aaa", "b\r\nbb", "ccc"}, {"zzz", "yyy", "xxx"}}},
      {"a doubled quote is one quote", "\"aaa\",\"b\"\"bb\",\"ccc\"\r\n", {{"aaa", "b\"bb", "ccc"}}},
      {"an empty quoted field", "\"\",x\r\n", {{"", "x"}}},
      {"empty fields", ",,\r\n", {{"", "", ""}}},
      {"a trailing comma makes one more empty field", "a,b,\r\n", {{"a", "b", ""}}},
      {"blanks are part of an unquoted field", " a , b \r\n", {{" a ", " b "}}},
      {"blanks around a quoted field are dropped", "x, \"a,b\" ,y\r\n", {{"x", "a,b", "y"}}},
      {"blank lines are no records", "a\r\n\r\n\nb\r\n", {{"a"}, {"b"}}},
      {"a CR without LF stays in the field", "a\rb,c\r\n", {{"a\rb", "c"}}},
      {"a quote inside an unquoted field is a character", "ab\"c,d\r\n", {{"ab\"c", "d"}}},
  };
  // All cases fail on the same source line, so the description is streamed to tell them apart.
  // EXPECT lets the cases after a failed one still run.
  for (const Case& c : cases) EXPECT_EQ(fieldsOf(splitCsvRecords(c.text, "t.csv")), c.expected) << c.what;
}

TEST(CsvReader, RecordsKnowTheLineTheyStartOn) {
  std::vector<CsvRecord> r = splitCsvRecords("h1,h2\n\"two\nlines\",x\n\nlast,y\n", "t.csv");
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].line, 1);
  EXPECT_EQ(r[1].line, 2);
  EXPECT_EQ(r[2].line, 5);
}

TEST(CsvReader, MalformedQuotingNamesTheLine) {
  struct Case {
    std::string text, expected;
  };
  const Case cases[] = {
      {"a,b\n\"open,never closed\n", "t.csv, line 2: a quoted field is not closed"},
      {"a,b\n\"ab\"c,d\n", "t.csv, line 2: text after the closing quote of a quoted field"},
      {"\"x\ny\"z\n", "t.csv, line 2: text after the closing quote"},
  };
  for (const Case& c : cases) {
    try {
      splitCsvRecords(c.text, "t.csv");
      // Reached when the splitter accepts the text; without it a missing exception would pass
      // unnoticed.
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const Stop& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
  }
}

// NOAA's GHCN-Daily CSV, metric: a quoted station name with a comma, TAVG
// and SNOW besides PRCP, TMAX, TMIN and AWND.
TEST(ObservedCsv, ReadsGhcnDailyColumns) {
  ObservedSeries s = parseObservedSeries(
      "ghcn.csv", {"\"STATION\",\"NAME\",\"DATE\",\"AWND\",\"PRCP\",\"SNOW\",\"TAVG\",\"TMAX\",\"TMIN\"",
                   "\"USW00094728\",\"NY CITY CENTRAL PARK, NY US\",\"2015-01-01\",\"4.5\",\"0.0\",\"0\",\"\",\"3.9\",\"-3.2\"",
                   "\"USW00094728\",\"NY CITY CENTRAL PARK, NY US\",\"2015-01-02\",\"\",\"1.3\",\"0\",\"\",\"5.0\",\"1.1\""});
  // Asserted, since the checks below index the days and would read past the end of a shorter list.
  ASSERT_EQ(s.days.size(), 2u);
  EXPECT_EQ(s.days[0].date, (Date{2015, 1, 1}));
  EXPECT_FLOAT_EQ(*s.days[0].windSpeed, 4.5f);
  EXPECT_FLOAT_EQ(*s.days[0].tmax, 3.9f);
  EXPECT_FLOAT_EQ(*s.days[0].tmin, -3.2f);
  EXPECT_FLOAT_EQ(*s.days[1].precipitation, 1.3f);
  // The empty quoted AWND of the second row leaves the wind of that day unset and is counted once
  // in skipped, while the day itself stays with its other values.
  EXPECT_FALSE(s.days[1].windSpeed);
  EXPECT_EQ(s.skipped.windSpeed, 1);
}

// Without a wind column the series reads, and its months get no WSPD and no
// warning per month (the station writers fill in a default with one warning).
TEST(ObservedCsv, WindIsOptional) {
  std::vector<std::string> lines = {"date,prcp,tmax,tmin"};
  // Days below 10 get a leading zero, as in 2010-03-09, to keep the ISO date form.
  for (int d = 1; d <= 31; ++d)
    lines.push_back("2010-03-" + std::string(d < 10 ? "0" : "") + std::to_string(d) + ",0.5,10,2");
  ObservedSeries s = parseObservedSeries("nowind.csv", lines);
  ASSERT_EQ(s.days.size(), 31u);
  MonthlySummary m = summarizeMonthly(s);
  EXPECT_FALSE(m.WSPD[3]);
  for (const std::string& w : m.warnings) EXPECT_EQ(w.find("wind"), std::string::npos) << w;
}

}  // namespace
}  // namespace kova::stats
