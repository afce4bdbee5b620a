#include "inputs/station_model_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/stop_expectations.h"

namespace kova {
namespace {

using testing::stops;

std::string twelve(const char* value) {
  std::string line;
  for (int i = 0; i < 12; ++i) line += std::string(" ") + value;
  return line;
}

// A complete file of every group; the entries in a map so a case can change one.
struct ModelText {
  std::vector<std::pair<std::string, std::string>> entries = {
      {"TMAX-WET", twelve("10.5")}, {"TMAX-DRY", twelve("13.0")}, {"SDMX-WET", twelve("2.5")},
      {"SDMX-DRY", twelve("3.5")},  {"TMIN-WET", twelve("5.0")},  {"TMIN-DRY", twelve("3.0")},
      {"SDMN-WET", twelve("2.0")},  {"SDMN-DRY", twelve("3.0")},  {"RAD-WET", twelve("6")},
      {"RAD-DRY", twelve("12")},    {"SDRAD-WET", twelve("2")},   {"SDRAD-DRY", twelve("3")},
  };
  std::string text() const {
    std::string t = std::string(kStationModelHeader) + "\n# fitted by hand\n\n";
    for (const auto& [key, values] : entries) t += key + values + "\n";
    for (const char* season : {"DJF", "MAM", "JJA", "SON"}) {
      t += std::string("LAG0 ") + season + "  1 0.6 0.2  0.6 1 0.1  0.2 0.1 1\n";
      t += std::string("LAG1 ") + season + "  0.6 0.1 0  0.4 0.5 0  0 0 0.3   # Tmax, Tmin, radiation\n";
    }
    return t + tail;
  }
  std::string tail;  // lines after the matrices, from line 24
  ModelText& set(const std::string& key, const std::string& values) {
    for (auto& e : entries)
      if (e.first == key) e.second = values;
    return *this;
  }
  ModelText& drop(const std::string& key) {
    std::erase_if(entries, [&](const auto& e) { return e.first == key; });
    return *this;
  }
};

StationModel readText(const std::string& text, StationModelNotes* notes = nullptr) {
  InputFile file = InputFile::fromText("STATS1.DAT.FIT", text);
  return readStationModel(file, notes);
}

TEST(StationModelFile, IsFoundBesideTheStatisticsFile) {
  EXPECT_EQ(stationModelFileName("SEATTLE.STA"), "SEATTLE.STA.FIT");
}

TEST(StationModelFile, ReadsEveryGroup) {
  StationModelNotes notes;
  const StationModel m = readText(ModelText().text(), &notes);
  ASSERT_TRUE(m.tmax && m.tmin && m.radiation && m.correlations);
  EXPECT_FLOAT_EQ(m.tmax->wetMean[1], 10.5f);
  EXPECT_FLOAT_EQ(m.tmin->dryStdDev[12], 3.0f);
  EXPECT_FLOAT_EQ(m.radiation->dryMean[7], 12.0f);
  EXPECT_FLOAT_EQ((*m.correlations)[2].lag0[0][1], 0.6f);
  EXPECT_FLOAT_EQ((*m.correlations)[2].lag1[1][0], 0.4f);
  EXPECT_EQ(m.lag0Lines[0], 16);
  EXPECT_EQ(notes.entries.size(), 20u);
  EXPECT_TRUE(notes.repairs.empty());
}

TEST(StationModelFile, GroupsAreOptional) {
  const StationModel m = readText(std::string(kStationModelHeader) + "\n" + "RAD-WET" + twelve("6") + "\nRAD-DRY" +
                                  twelve("9") + "\nSDRAD-WET" + twelve("1") + "\nSDRAD-DRY" + twelve("2") + "\n");
  EXPECT_FALSE(m.tmax);
  EXPECT_FALSE(m.correlations);
  ASSERT_TRUE(m.radiation);
  EXPECT_FLOAT_EQ(m.radiation->wetStdDev[3], 1.0f);
}

TEST(StationModelFile, InconsistentCorrelationsAreRepairedAndNoted) {
  std::string text = ModelText().text();
  // Tmax and Tmin nearly the same, radiation far from both: not positive definite.
  const std::string djf = "LAG0 DJF  1 0.6 0.2  0.6 1 0.1  0.2 0.1 1";
  text.replace(text.find(djf), djf.size(), "LAG0 DJF  1 0.99 -0.9  0.99 1 0.9  -0.9 0.9 1");
  StationModelNotes notes;
  readText(text, &notes);
  ASSERT_EQ(notes.repairs.size(), 1u);
  EXPECT_EQ(notes.repairs[0].line, 16);
  EXPECT_NE(notes.repairs[0].what.find("season DJF"), std::string::npos) << notes.repairs[0].what;
  EXPECT_NE(notes.repairs[0].what.find("lag-0 matrix not positive definite"), std::string::npos);
}

std::string withLine(const std::string& text, const std::string& from, const std::string& to) {
  std::string t = text;
  t.replace(t.find(from), from.size(), to);
  return t;
}

const std::string kLowFrequency = "LOWFREQ-AR1 0.5 0.25 0\nLOWFREQ-TMAX" + twelve("0.8") + "\nLOWFREQ-TMIN" +
                                  twelve("0.6") + "\nLOWFREQ-PRCP" + twelve("0.2") + "\n";
ModelText withLowFrequency(const std::string& tail) {
  ModelText t;
  t.tail = tail;
  return t;
}

TEST(StationModelFile, ReadsTheLowFrequencyGroup) {
  const StationModel m = readText(withLowFrequency(kLowFrequency).text());
  ASSERT_TRUE(m.lowFrequency);
  EXPECT_FLOAT_EQ(m.lowFrequency->persistence[LowFrequency::kTmin], 0.25f);
  EXPECT_FLOAT_EQ(m.lowFrequency->stdDev[LowFrequency::kTmax][3], 0.8f);
  EXPECT_FLOAT_EQ(m.lowFrequency->stdDev[LowFrequency::kPrecipitation][12], 0.2f);
  EXPECT_FALSE(readText(ModelText().text()).lowFrequency);
}

struct BadModelCase {
  const char* name;
  std::string text;
  std::string message;  // regular expression
};
void PrintTo(const BadModelCase& c, std::ostream* os) { *os << c.name; }

class BadStationModel : public ::testing::TestWithParam<BadModelCase> {};

TEST_P(BadStationModel, StopsAtTheLine) {
  EXPECT_TRUE(stops([&] { readText(GetParam().text); }, ExitStatus::kBadInput, GetParam().message));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadStationModel,
    ::testing::Values(
        BadModelCase{"noHeader", "TMAX-WET" + twelve("1") + "\n",
                     "^STATS1.DAT.FIT, line 1: not a station model file"},
        BadModelCase{"emptyAfterHeader", std::string(kStationModelHeader) + "\n# nothing\n",
                     "line 3: the station model file holds no entry"},
        BadModelCase{"unknownEntry", std::string(kStationModelHeader) + "\nTMAXWET 1\n", "line 2: unknown entry 'TMAXWET'"},
        BadModelCase{"elevenValues", ModelText().set("SDMN-DRY", " 1 1 1 1 1 1 1 1 1 1 1").text(),
                     "line 11: SDMN-DRY holds 11 values, not 12"},
        BadModelCase{"notANumber", ModelText().set("TMIN-WET", twelve("5") + " x").text(),
                     "line 8: TMIN-WET holds 13 values"},
        BadModelCase{"textForANumber",
                     ModelText().set("TMIN-WET", " 5 5 5 5 5 5 five 5 5 5 5 5").text(),
                     "line 8: TMIN-WET: 'five' is not a finite number"},
        BadModelCase{"infinite", ModelText().set("TMAX-DRY", " 1 1 1 inf 1 1 1 1 1 1 1 1").text(),
                     "line 5: TMAX-DRY: 'inf' is not a finite number"},
        BadModelCase{"zeroDeviation", ModelText().set("SDMX-WET", " 1 1 1 1 1 1 1 1 1 1 1 0").text(),
                     "line 6: SDMX-WET DEC is 0: a standard deviation must be above 0"},
        BadModelCase{"givenTwice", ModelText().text() + "TMAX-WET" + twelve("1") + "\n",
                     "line 24: TMAX-WET is given again \\(first on line 4\\)"},
        BadModelCase{"groupInPart", ModelText().drop("SDMN-WET").text(),
                     "line 4: the temperature entries are given in part: SDMN-WET is missing"},
        BadModelCase{"radiationInPart", ModelText().drop("RAD-DRY").text(),
                     "line 12: the radiation entries are given in part: RAD-DRY is missing"},
        BadModelCase{"minimumAboveMaximum", ModelText().set("TMIN-DRY", " 3 3 3 3 3 3 3 3 3 3 14 3").text(),
                     "line 9: TMIN-DRY NOV 14 is above TMAX-DRY 13"},
        BadModelCase{"negativeRadiation", ModelText().set("RAD-WET", " 6 6 6 6 6 6 6 6 6 -1 6 6").text(),
                     "line 12: RAD-WET OCT is -1: radiation cannot be negative"},
        BadModelCase{"unknownSeason",
                     withLine(ModelText().text(), "LAG1 JJA", "LAG1 SUM"),
                     "line 21: LAG1: 'SUM' is not a season"},
        BadModelCase{"seasonMissing", withLine(ModelText().text(), "LAG1 SON", "LAG1 JJA"),
                     "line 23: LAG1 JJA is given again \\(first on line 21\\)"},
        BadModelCase{"correlationAboveOne",
                     withLine(ModelText().text(), "LAG1 MAM  0.6", "LAG1 MAM  1.2"),
                     "line 19: LAG1 MAM: correlation 1.2 is outside -1 to 1"},
        BadModelCase{"diagonalNotOne", withLine(ModelText().text(), "LAG0 MAM  1 ", "LAG0 MAM  0.9 "),
                     "line 18: LAG0 MAM: diagonal value 0.9 is not 1"},
        BadModelCase{"notSymmetric", withLine(ModelText().text(), "LAG0 SON  1 0.6", "LAG0 SON  1 0.5"),
                     "line 22: LAG0 SON: not symmetric \\(row 1 column 2 is 0.5, row 2 column 1 is 0.6\\)"},
        BadModelCase{"lowFrequencyInPart",
                     withLowFrequency("LOWFREQ-AR1 0.5 0.2 0\nLOWFREQ-TMAX" + twelve("1") + "\n").text(),
                     "line 24: the low-frequency entries are given in part: LOWFREQ-TMIN is missing"},
        BadModelCase{"persistenceOne", withLowFrequency(withLine(kLowFrequency, "0.5 0.25 0", "0.5 1 0")).text(),
                     "line 24: LOWFREQ-AR1: persistence 1 is outside 0 to 1 \\(1 excluded\\)"},
        BadModelCase{"twoPersistences", withLowFrequency(withLine(kLowFrequency, "0.5 0.25 0", "0.5 0.25")).text(),
                     "line 24: LOWFREQ-AR1 holds 2 values, not 3"},
        BadModelCase{"negativePerturbation",
                     withLowFrequency(withLine(kLowFrequency, "LOWFREQ-PRCP 0.2", "LOWFREQ-PRCP -0.2")).text(),
                     "line 27: LOWFREQ-PRCP JAN is -0.2: a standard deviation cannot be negative"},
        BadModelCase{"lowFrequencyWithoutTemperatures",
                     std::string(kStationModelHeader) + "\n" + kLowFrequency,
                     "line 2: the low-frequency entries perturb the fitted temperatures: the temperature entries "
                     "are missing"},
        BadModelCase{"eightCorrelations", withLine(ModelText().text(), "LAG0 DJF  1 0.6 0.2 ", "LAG0 DJF  1 0.6 "),
                     "line 16: LAG0 DJF holds 8 values, not 9"}));

}  // namespace
}  // namespace kova
