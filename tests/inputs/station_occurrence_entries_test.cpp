#include "inputs/station_occurrence_entries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inputs/station_model_file.h"
#include "support/stop_expectations.h"

namespace kova {
namespace {

using testing::stops;

const std::string kOccurrence =
    "OCCURRENCE DJF FIRST\n"
    "OCCURRENCE MAM HYBRID 0.74\n"
    "OCCURRENCE JJA SECOND 1.3 -0.45   # summer\n"
    "OCCURRENCE SON HYBRID 1.17\n";

StationModel readText(const std::string& text, StationModelNotes* notes = nullptr) {
  InputFile file = InputFile::fromText("STATS1.DAT.FIT", std::string(kStationModelHeader) + "\n" + text);
  return readStationModel(file, notes);
}

std::vector<std::string_view> wordsOf(const std::string& text) {
  std::vector<std::string_view> words;
  for (size_t i = 0, j; i < text.size(); i = j + 1) {
    j = text.find(' ', i);
    if (j == std::string::npos) j = text.size();
    words.push_back(std::string_view(text).substr(i, j - i));
  }
  return words;
}

TEST(OccurrenceEntries, ReadEverySeasonAndRoundTrip) {
  StationModelNotes notes;
  const StationModel m = readText(kOccurrence, &notes);
  ASSERT_TRUE(m.occurrence);
  EXPECT_FALSE(m.rainfall);
  const auto& s = m.occurrence->seasons;
  EXPECT_EQ(s[0].order, OccurrenceOrder::kFirst);
  EXPECT_EQ(s[0].afterDry, 0.0f);
  EXPECT_EQ(s[1].order, OccurrenceOrder::kHybrid);
  EXPECT_FLOAT_EQ(s[1].afterDry, 0.74f);
  EXPECT_EQ(s[1].afterWet, 0.0f);
  EXPECT_EQ(s[2].order, OccurrenceOrder::kSecond);
  EXPECT_FLOAT_EQ(s[2].afterWet, -0.45f);
  EXPECT_EQ(m.occurrence->lines[2], 4);
  ASSERT_EQ(notes.entries.size(), 4u);
  EXPECT_EQ(notes.entries[2], "line 4: OCCURRENCE JJA SECOND 1.3000 -0.4500");
  for (int season = 0; season < 4; ++season) {
    StationOccurrenceModel again;
    int read = -1;
    const std::string text = formatOccurrenceEntry(s[size_t(season)], season);
    EXPECT_EQ(readOccurrenceEntry(wordsOf(text), again, read), "") << text;
    EXPECT_EQ(read, season);
    EXPECT_EQ(again.seasons[size_t(season)].order, s[size_t(season)].order) << text;
    EXPECT_FLOAT_EQ(again.seasons[size_t(season)].afterDry, s[size_t(season)].afterDry) << text;
  }
}

// Both groups of the rainfall together, each whole.
TEST(OccurrenceEntries, GoBesideTheAmounts) {
  const StationModel m = readText(kOccurrence + "AMOUNTS DJF MIXED-EXP 0.3 0.2 1.4\nAMOUNTS MAM MIXED-EXP 0.3 0.2 1.4\n"
                                                "AMOUNTS JJA MIXED-EXP 0.3 0.2 1.4\nAMOUNTS SON MIXED-EXP 0.3 0.2 1.4\n");
  EXPECT_TRUE(m.occurrence);
  EXPECT_TRUE(m.rainfall);
}

struct BadCase {
  const char* name;
  std::string from, to, message;
};
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }
class BadOccurrenceEntry : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadOccurrenceEntry, StopsAtTheLine) {
  std::string text = kOccurrence;
  if (!GetParam().from.empty()) text.replace(text.find(GetParam().from), GetParam().from.size(), GetParam().to);
  EXPECT_TRUE(stops([&] { readText(text); }, ExitStatus::kBadInput, GetParam().message));
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadOccurrenceEntry,
    ::testing::Values(
        BadCase{"NoSeason", "OCCURRENCE DJF FIRST", "OCCURRENCE", "line 2: OCCURRENCE names no season"},
        BadCase{"UnknownSeason", "OCCURRENCE DJF", "OCCURRENCE WIN", "line 2: OCCURRENCE: 'WIN' is not a season"},
        BadCase{"NoOrder", "OCCURRENCE DJF FIRST", "OCCURRENCE DJF", "line 2: OCCURRENCE DJF names no order"},
        BadCase{"UnknownOrder", "DJF FIRST", "DJF THIRD", "line 2: OCCURRENCE DJF: 'THIRD' is no order"},
        BadCase{"FirstWithAValue", "DJF FIRST", "DJF FIRST 0.2", "line 2: OCCURRENCE DJF FIRST holds 1 values, not 0"},
        BadCase{"HybridWithTwo", "HYBRID 0.74", "HYBRID 0.74 0.1", "line 3: OCCURRENCE MAM HYBRID holds 2 values, not 1"},
        BadCase{"SecondWithOne", "SECOND 1.3 -0.45", "SECOND 1.3", "line 4: OCCURRENCE JJA SECOND holds 1 values, not 2"},
        BadCase{"NotANumber", "1.3 -0.45", "1.3 x", "line 4: OCCURRENCE JJA SECOND: 'x' is not a finite number"},
        BadCase{"NotFinite", "HYBRID 0.74", "HYBRID inf", "line 3: .*'inf' is not a finite number"},
        BadCase{"RatioTooLarge", "HYBRID 1.17", "HYBRID 5.5",
                "line 5: OCCURRENCE SON HYBRID: the log odds ratio 5.5 is outside -5 to 5"},
        BadCase{"RatioTooSmall", "1.3 -0.45", "1.3 -7", "line 4: .*the log odds ratio -7 is outside -5 to 5"},
        BadCase{"GivenTwice", "OCCURRENCE SON", "OCCURRENCE MAM",
                "line 5: OCCURRENCE MAM is given again \\(first on line 3\\)"},
        BadCase{"SeasonMissing", "OCCURRENCE DJF FIRST\n", "",
                "line 2: the occurrence entries are given in part: OCCURRENCE DJF is missing"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kova
