#include "inputs/station_rainfall_entries.h"

#include <gtest/gtest.h>

#include <string>

#include "inputs/station_model_file.h"
#include "support/stop_expectations.h"

namespace kova {
namespace {

using testing::stops;

const std::string kAmounts =
    "AMOUNTS DJF MIXED-EXP 0.3 0.2 1.4\n"
    "AMOUNTS MAM GAMMA-GPD 0.8 1.2 2.5 0.1 1.1 0.15\n"
    "AMOUNTS JJA MIXED-EXP 0.45 0.18 1.7   # summer\n"
    "AMOUNTS SON MIXED-EXP 0.33 0.17 1.4\n";

StationModel readText(const std::string& text, StationModelNotes* notes = nullptr) {
  InputFile file = InputFile::fromText("STATS1.DAT.FIT", std::string(kStationModelHeader) + "\n" + text);
  return readStationModel(file, notes);
}

TEST(RainfallEntries, ReadEverySeasonAndRoundTrip) {
  StationModelNotes notes;
  const StationModel m = readText(kAmounts, &notes);
  ASSERT_TRUE(m.rainfall);
  EXPECT_FALSE(m.tmax);
  const RainfallAmounts& mam = m.rainfall->seasons[1];
  EXPECT_EQ(mam.distribution, AmountDistribution::kGammaPareto);
  EXPECT_FLOAT_EQ(mam.threshold, 2.5f);
  EXPECT_FLOAT_EQ(mam.tailShape, 0.15f);
  EXPECT_FLOAT_EQ(m.rainfall->seasons[2].weight, 0.45f);
  EXPECT_EQ(m.rainfall->lines[3], 5);
  ASSERT_EQ(notes.entries.size(), 4u);
  // What the fit writes reads back as it was.
  StationRainfallModel again;
  int season = -1;
  const std::string text = formatAmountsEntry(mam, 1);
  std::vector<std::string_view> words;
  for (size_t i = 0, j; i < text.size(); i = j + 1) {
    j = text.find(' ', i);
    if (j == std::string::npos) j = text.size();
    words.push_back(std::string_view(text).substr(i, j - i));
  }
  EXPECT_EQ(readAmountsEntry(words, again, season), "");
  EXPECT_EQ(season, 1);
  EXPECT_FLOAT_EQ(again.seasons[1].tailScale, 1.1f);
}

struct BadCase {
  const char* name;
  std::string from, to, message;
};
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }
class BadRainfallEntry : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadRainfallEntry, StopsAtTheLine) {
  std::string text = kAmounts;
  if (!GetParam().from.empty()) text.replace(text.find(GetParam().from), GetParam().from.size(), GetParam().to);
  EXPECT_TRUE(stops([&] { readText(text); }, ExitStatus::kBadInput, GetParam().message));
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadRainfallEntry,
    ::testing::Values(
        BadCase{"UnknownSeason", "AMOUNTS DJF", "AMOUNTS WIN", "line 2: AMOUNTS: 'WIN' is not a season"},
        BadCase{"UnknownDistribution", "MIXED-EXP 0.3", "LOGNORMAL 0.3", "line 2: .*'LOGNORMAL' is no distribution"},
        BadCase{"TooFewValues", "0.3 0.2 1.4", "0.3 0.2", "line 2: AMOUNTS DJF MIXED-EXP holds 2 values, not 3"},
        BadCase{"NotANumber", "0.2 1.4", "0.2 x", "line 2: .*'x' is not a finite number"},
        BadCase{"WeightOutside", "0.3 0.2 1.4", "1.3 0.2 1.4", "line 2: .*weight 1.3 is not between 0 and 1"},
        BadCase{"SmallAboveLarge", "0.3 0.2 1.4", "0.3 2 1.4", "line 2: .*small mean 2 is above the large mean"},
        BadCase{"ZeroScale", "0.8 1.2 2.5", "0.8 0 2.5", "line 3: .*scale is 0, not above 0"},
        BadCase{"HeavyTail", "1.1 0.15", "1.1 0.7", "line 3: .*tail shape 0.7 is outside -0.5 to 0.5"},
        BadCase{"GivenTwice", "AMOUNTS SON", "AMOUNTS DJF", "line 5: AMOUNTS DJF is given again \\(first on line 2\\)"},
        BadCase{"SeasonMissing", "AMOUNTS SON MIXED-EXP 0.33 0.17 1.4\n", "",
                "line 2: the rainfall amount entries are given in part: AMOUNTS SON is missing"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kova
