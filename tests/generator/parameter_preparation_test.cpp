#include "generator/parameter_preparation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "reports/preparation_report.h"
#include "reports/run_banner.h"
#include "support/run_directory.h"
#include "textio/text_file.h"

namespace kova {
namespace {

using testing::RunDirectory;

void fill(MonthlyValues& values, float v) {
  for (int m = 1; m <= 12; ++m) values[m] = v;
}

// A station with valid statistics everywhere: the skewed normal
// distribution, no wet-dry correction (PW/W > PW/D), standard deviations,
// radiation in MJ/m2, humidity as fractions and no line 13 data.
StationParameters validStation() {
  StationParameters s;
  s.latitude = 45.0f;
  s.longitude = -93.0f;
  s.alphaAdjustment = 1.0f;
  s.elevation = 250.0f;
  s.p5mxYears = 10.0f;
  s.BTA = 0.75f;
  s.EXPK = 1.3f;
  s.windPower = 0.5f;
  fill(s.TMX, 20.0f);
  fill(s.TMN, 10.0f);
  fill(s.SDMX, 3.0f);
  fill(s.SDMN, 3.0f);
  fill(s.PRCP, 60.0f);
  fill(s.SDRF(), 8.0f);
  fill(s.SKRF(), 2.0f);
  fill(s.PWD(), 0.2f);
  fill(s.PWW(), 0.6f);  // DAYP becomes n * 0.2 / 0.6 = n / 3
  fill(s.DAYP, 8.0f);
  fill(s.RAD, 15.0f);
  fill(s.TDP, 0.7f);
  fill(s.statisticsWindSpeed, 4.0f);
  return s;
}

class PrepareParametersTest : public ::testing::Test {
 protected:
  PrepareParametersTest() : dir_(::testing::UnitTest::GetInstance()->current_test_info()->name()) {
    streams_.seedStreams();
  }

  void prepare(int inputVariablesCode = 0) {
    OutputFile summary;
    OutputFile errors;
    summary.open((dir_.path() / "RUN.OUT").string());
    errors.open((dir_.path() / "RUN.ERR").string());
    record_ = prepareParameters(s_, inputVariablesCode, 1, streams_, rainNormal_);
    writePreparationCorrections(errors, record_, s_);
    writeWeatherData(summary, banner_, record_, s_, 20);
    summary.close();
    errors.close();
    summary_ = dir_.lines("RUN.OUT");
    errors_ = dir_.lines("RUN.ERR");
  }
  // The summary line that begins with `prefix`, or "" when there is none.
  std::string summaryLine(const std::string& prefix) const {
    for (const std::string& line : summary_)
      if (line.compare(0, prefix.size(), prefix) == 0) return line;
    return "";
  }
  std::vector<std::string> errorsBeginningWith(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& line : errors_)
      if (line.compare(0, prefix.size(), prefix) == 0) found.push_back(line);
    return found;
  }

  RunDirectory dir_;
  StationParameters s_ = validStation();
  RandomStreams streams_;
  NormalSource rainNormal_{RandomStreams::kRainAmountSlot};
  RunBanner banner_;
  PreparationRecord record_;
  std::vector<std::string> summary_, errors_;
};

TEST_F(PrepareParametersTest, ValidProbabilitiesReplaceTheWetDays) {
  s_.PWD()[1] = 0.2f;
  s_.PWW()[1] = 0.5f;
  prepare();
  EXPECT_NEAR(s_.DAYP[1], 31.0 * 0.2 / 0.7, 1e-5);
  EXPECT_NEAR(s_.wetDayFraction[1], 0.2 / 0.7, 1e-6);
  EXPECT_FLOAT_EQ(s_.PWD()[1], 0.2f);
  EXPECT_FLOAT_EQ(s_.PWW()[1], 0.5f);
  EXPECT_NEAR(s_.DAYP[2], 29.0 / 3.0, 1e-5) << "February counts 29 days";
  EXPECT_NEAR(s_.annualDAYP, (366.0 - 31.0) / 3.0 + 31.0 * 0.2 / 0.7, 1e-3);
  // Mean rain per wet day before calibration: PRCP / (DAYP + 0.01).
  EXPECT_NEAR(s_.RST[0][4], 60.0 / (10.0 + 0.01), 1e-4);
}

TEST_F(PrepareParametersTest, InconsistentProbabilitiesAreReplacedAndReported) {
  // April: 30 days. PW/D = (0.0001 + 6) * 0.75 / 30 = 0.1500025,
  // PW/W = 1 + PW/D - 0.75 = 0.4000025.
  s_.PWD()[4] = 0.3f;
  s_.PWW()[4] = 0.2f;
  s_.DAYP[4] = 6.0f;
  // Equal probabilities count as inconsistent; DAYP below 0.1 becomes 0.1.
  s_.PWD()[9] = 0.3f;
  s_.PWW()[9] = 0.3f;
  s_.DAYP[9] = 0.0f;
  // PW/D of 0 also.
  s_.PWD()[11] = 0.0f;
  s_.DAYP[11] = 3.0f;
  prepare();
  EXPECT_NEAR(s_.PWD()[4], 0.1500025, 1e-6);
  EXPECT_NEAR(s_.PWW()[4], 0.4000025, 1e-6);
  EXPECT_FLOAT_EQ(s_.DAYP[4], 6.0f);
  EXPECT_FLOAT_EQ(s_.DAYP[9], 0.1f);
  EXPECT_NEAR(s_.PWD()[9], 0.1001 * 0.75 / 30.0, 1e-7);
  const std::vector<std::string> wetDry = errorsBeginningWith("WET|DRY");
  const std::vector<std::string> expected = {
      "WET|DRY PROB MO=  4  PRW(1,2)=  0.300 0.200  BTA= ",
      "WET|DRY PROB MO=  4  PRW(1,2)=  0.150 0.400  BTA=   0.750  RAIN DAYS=  6.00",
      "WET|DRY PROB MO=  9  PRW(1,2)=  0.300 0.300  BTA= ",
      "WET|DRY PROB MO=  9  PRW(1,2)=  0.003 0.253  BTA=   0.750  RAIN DAYS=  0.10",
      "WET|DRY PROB MO= 11  PRW(1,2)=  0.000 0.600  BTA= ",
      "WET|DRY PROB MO= 11  PRW(1,2)=  0.075 0.325  BTA=   0.750  RAIN DAYS=  3.00",
  };
  EXPECT_EQ(wetDry, expected);
  // The record keeps what was read and what replaced it; the station only the latter.
  EXPECT_TRUE(record_.wetDry[4].made);
  EXPECT_FLOAT_EQ(record_.wetDry[4].readPWD, 0.3f);
  EXPECT_FLOAT_EQ(record_.wetDry[4].readPWW, 0.2f);
  EXPECT_FLOAT_EQ(record_.wetDry[4].PWD, s_.PWD()[4]);
  EXPECT_FLOAT_EQ(record_.wetDry[9].DAYP, 0.1f);
  for (int m : {1, 2, 3, 5, 6, 7, 8, 10, 12}) EXPECT_FALSE(record_.wetDry[m].made) << m;
}

TEST_F(PrepareParametersTest, SkewedNormalRunReportsOnlyTheTwelveHumidityLines) {
  prepare();
  EXPECT_FALSE(s_.exponentialRainfall);
  EXPECT_EQ(record_.missingShapeMonth, 0);
  ASSERT_EQ(errors_.size(), 12u);
  for (int m = 1; m <= 12; ++m) {
    char expected[96];
    std::snprintf(expected, sizeof expected,
                  "     RELATIVE HUMIDITY CORRECTED MO= %2d  RH=   0.70  TMX=  20.00  TMN=  10.00", m);
    EXPECT_EQ(errors_[static_cast<size_t>(m - 1)], expected);
  }
  EXPECT_EQ(summaryLine("         RAINFALL DIST"), "         RAINFALL DIST IS SKEWED NORMAL");
  EXPECT_EQ(summaryLine("         RAINFALL DIST IS EXP"), "");
}

TEST_F(PrepareParametersTest, ZeroSkewInJulyChoosesTheExponentialDistribution) {
  s_.SKRF()[7] = 0.0f;
  s_.SDRF()[9] = 0.0f;  // a later month is not reported
  s_.EXPK = 0.0f;
  prepare();
  EXPECT_TRUE(s_.exponentialRainfall);
  EXPECT_FLOAT_EQ(s_.EXPK, 1.3f);
  EXPECT_EQ(record_.missingShapeMonth, 7);
  EXPECT_FLOAT_EQ(record_.missingSDRF, 8.0f);
  EXPECT_FLOAT_EQ(record_.missingSKRF, 0.0f);
  const std::vector<std::string> expected = {"     NEG RF STDV OR SKCF MO=  7  RST(2,3)=  8.000 0.000",
                                             "     RF GEN W MOD EXP FN, EXPK=   1.300"};
  ASSERT_GE(errors_.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(errors_.begin(), errors_.begin() + 2), expected);
  EXPECT_EQ(errorsBeginningWith("     NEG RF").size(), 1u);
  EXPECT_EQ(errors_.size(), 14u) << "the two lines and twelve humidity lines";
  for (int m = 1; m <= 12; ++m) EXPECT_FLOAT_EQ(s_.rainCorrection[m], 1.0f) << m;
  EXPECT_EQ(summaryLine("         RAINFALL DIST"), "         RAINFALL DIST IS EXPONENTIAL--PARM =  1.30");
  std::string ones;
  for (int m = 1; m <= 12; ++m) ones += "  1.00";
  EXPECT_EQ(summaryLine("  1.00"), ones);
  // The mean rain per wet day is scaled by 10100 / sum of 10000 draws of
  // (-ln u)^1.3, whose mean is Gamma(2.3) = 1.1667: about 0.866.
  const float wetDayMean = 60.0f / (31.0f / 3.0f + 0.01f);
  EXPECT_NEAR(s_.RST[0][1] / wetDayMean, 1.01 / 1.1667, 0.04);
}

TEST_F(PrepareParametersTest, ExponentialPowerBounds) {
  struct Case {
    float EXPK, expected;
  } const cases[] = {{-1.0f, 1.3f}, {1.7f, 1.3f}, {1.6f, 1.6f}, {0.5f, 0.5f}};
  for (const Case& c : cases) {
    s_ = validStation();
    s_.SDRF()[1] = 0.0f;
    s_.EXPK = c.EXPK;
    streams_.seedStreams();
    prepare();
    EXPECT_FLOAT_EQ(s_.EXPK, c.expected) << c.EXPK;
  }
}

// Each upper limit of the preparation at its value and at the next float
// above it: the limit itself is kept, the float above is not.
TEST_F(PrepareParametersTest, UpperLimitsHoldAtTheirBoundaries) {
  const auto above = [](float x) { return std::nextafter(x, 2.0f * x); };
  struct Case {
    const char* what;
    std::function<void(StationParameters&)> set;
    std::function<float(const StationParameters&)> result;
    float expected;
  } const cases[] = {
      {"EXPK at 1.6 is kept", [](StationParameters& s) { s.SDRF()[1] = 0.0f; s.EXPK = 1.6f; },
       [](const StationParameters& s) { return s.EXPK; }, 1.6f},
      {"EXPK above 1.6 takes 1.3", [&](StationParameters& s) { s.SDRF()[1] = 0.0f; s.EXPK = above(1.6f); },
       [](const StationParameters& s) { return s.EXPK; }, 1.3f},
      {"BTA at 0.95 is kept", [](StationParameters& s) { s.BTA = 0.95f; },
       [](const StationParameters& s) { return s.BTA; }, 0.95f},
      {"BTA above 0.95 takes 0.75", [&](StationParameters& s) { s.BTA = above(0.95f); },
       [](const StationParameters& s) { return s.BTA; }, 0.75f},
      {"a half-hour fraction of 0.95 is kept", [](StationParameters& s) { fill(s.ALPH, 0.5f); s.ALPH[4] = 0.95f; },
       [](const StationParameters& s) { return s.ALPH[4]; }, 0.95f},
      {"a half-hour fraction above 0.95 takes 0.95",
       [&](StationParameters& s) { fill(s.ALPH, 0.5f); s.ALPH[4] = above(0.95f); },
       [](const StationParameters& s) { return s.ALPH[4]; }, 0.95f},
      {"a half-hour fraction of 0.99 takes 0.95", [](StationParameters& s) { fill(s.ALPH, 0.5f); s.ALPH[4] = 0.99f; },
       [](const StationParameters& s) { return s.ALPH[4]; }, 0.95f},
      {"a temperature spread above 10 means extremes",
       [&](StationParameters& s) { s.SDMX[8] = above(11.0f); s.SDMN[8] = 1.0f; },
       [](const StationParameters& s) { return s.SDMN[8]; }, (10.0f - 1.0f) * 0.25f},
      {"a radiation above 100 means langleys", [&](StationParameters& s) { s.RAD[3] = above(100.0f); },
       [](const StationParameters& s) { return s.radiationFactor; }, 0.04184f},
  };
  for (const Case& c : cases) {
    s_ = validStation();
    c.set(s_);
    streams_.seedStreams();
    prepare();
    EXPECT_EQ(c.result(s_), c.expected) << c.what;
  }
}

TEST_F(PrepareParametersTest, SiteDefaults) {
  struct Case {
    float BTA, expectedBTA;
    const char* line;
  } const cases[] = {
      {0.0f, 0.75f, "         WET-DRY PROB COEF =   0.750"}, {0.29f, 0.75f, "         WET-DRY PROB COEF =   0.750"},
      {0.3f, 0.3f, "         WET-DRY PROB COEF =   0.300"},  {0.95f, 0.95f, "         WET-DRY PROB COEF =   0.950"},
      {0.96f, 0.75f, "         WET-DRY PROB COEF =   0.750"},
  };
  for (const Case& c : cases) {
    s_ = validStation();
    s_.BTA = c.BTA;
    s_.windPower = 0.0f;
    s_.p5mxYears = 0.0f;
    prepare();
    EXPECT_FLOAT_EQ(s_.BTA, c.expectedBTA) << c.BTA;
    EXPECT_EQ(summaryLine("         WET-DRY"), c.line);
    EXPECT_FLOAT_EQ(s_.windPower, 0.5f);
    EXPECT_FLOAT_EQ(s_.p5mxYears, 10.0f);
    EXPECT_EQ(summaryLine("         PERIOD"), "         PERIOD OF RECORD FOR P5MX = 10. Y");
  }
  s_ = validStation();
  s_.windPower = 0.3f;
  s_.p5mxYears = 25.0f;
  prepare();
  EXPECT_FLOAT_EQ(s_.windPower, 0.3f);
  EXPECT_EQ(summaryLine("         PERIOD"), "         PERIOD OF RECORD FOR P5MX = 25. Y");
}

TEST_F(PrepareParametersTest, LargeTemperatureSpreadMeansExtremes) {
  s_.SDMX[6] = 35.0f;
  s_.SDMN[6] = -10.0f;
  s_.SDMX[8] = 12.0f;  // a spread of exactly 10 is still deviations
  s_.SDMN[8] = 2.0f;
  prepare();
  EXPECT_FLOAT_EQ(s_.SDMX[6], (35.0f - 20.0f) / 4.0f);
  EXPECT_FLOAT_EQ(s_.SDMN[6], (10.0f + 10.0f) / 4.0f);
  EXPECT_FLOAT_EQ(s_.SDMX[8], 12.0f);
  EXPECT_FLOAT_EQ(s_.SDMN[8], 2.0f);
  EXPECT_FLOAT_EQ(s_.SDMX[1], 3.0f);
}

TEST_F(PrepareParametersTest, RadiationInLangleysIsConvertedInEveryMonth) {
  s_.RAD[3] = 101.0f;
  s_.RAD[5] = 0.0f;  // estimated from the temperature range first
  prepare();
  EXPECT_FLOAT_EQ(s_.radiationFactor, 0.04184f);
  EXPECT_NEAR(s_.RAD[1], 15.0 * 0.04184, 1e-5);
  EXPECT_NEAR(s_.RAD[3], 101.0 * 0.04184, 1e-5);
  const double estimate = std::sqrt(10.0) * 0.21 * static_cast<double>(s_.RAMX[5]);
  EXPECT_GT(s_.RAMX[5], 0.0f);
  EXPECT_NEAR(s_.RAD[5], estimate * 0.04184, 1e-4);
  EXPECT_NEAR(s_.annualMeanRAD, 0.04184 * (10 * 15.0 + 101.0 + estimate) / 12.0, 1e-4);
}

TEST_F(PrepareParametersTest, RadiationInMegajoulesIsKept) {
  s_.RAD[3] = 100.0f;  // not above the threshold
  prepare();
  EXPECT_FLOAT_EQ(s_.radiationFactor, 1.0f);
  EXPECT_FLOAT_EQ(s_.RAD[3], 100.0f);
  EXPECT_NEAR(s_.annualMeanRAD, (11 * 15.0 + 100.0) / 12.0, 1e-4);
}

TEST_F(PrepareParametersTest, DayLengthAtTheEquator) {
  // Hour angle pi/2 all year: 3.1416 / 2 * 7.72 hours.
  s_.latitude = 0.0f;
  prepare();
  for (int m = 1; m <= 12; ++m) EXPECT_NEAR(s_.HRLT[m], 12.13, 0.01) << m;
}

TEST_F(PrepareParametersTest, HumidityFromDewPoints) {
  // One value above 1 makes the whole line dew points; the zeros are 0 C.
  // RH = e(TDP + 273) / e(T + 273), T = 15: computed by hand from
  // e(x) = exp(54.879 - 5.029 ln x - 6790.5 / x).
  fill(s_.TDP, 0.0f);
  s_.TDP[1] = 12.0f;
  prepare();
  EXPECT_NEAR(s_.RH[1], 0.82240, 1e-4);
  EXPECT_NEAR(s_.RH[2], 0.35826, 1e-4);
  EXPECT_NEAR(s_.RH[12], 0.35826, 1e-4);
  ASSERT_EQ(errors_.size(), 12u);
  EXPECT_EQ(errors_[0], "     RELATIVE HUMIDITY CORRECTED MO=  1  RH=   0.82  TMX=  20.00  TMN=  10.00");
}

TEST_F(PrepareParametersTest, HumidityFractionsAndEstimates) {
  // Fractions are kept; a blank month is estimated from the range x = 10:
  // 0.9 - 0.8 x / (exp(5.122 - 0.1269 x) + x) = 0.9 - 8 / (exp(3.853) + 10).
  s_.TDP[2] = 0.0f;
  s_.TDP[3] = 1.0f;
  prepare();
  EXPECT_FLOAT_EQ(s_.RH[1], 0.7f);
  EXPECT_NEAR(s_.RH[2], 0.9 - 8.0 / (std::exp(3.853) + 10.0), 1e-5);
  EXPECT_FLOAT_EQ(s_.RH[3], 1.0f) << "a largest value of 1 is still a fraction";
}

TEST_F(PrepareParametersTest, HalfHourRainfallEstimatedWithoutLineThirteen) {
  // K = 0.3725 / (20 + 20) * 1; a = (20 + 20) K = 0.3725; P5MX = 5.3 a r
  // with r = 60 / DAYP, DAYP = 31 / 3 in January.
  prepare();
  EXPECT_NEAR(s_.ALPH[1], 0.3725, 1e-6);
  EXPECT_NEAR(s_.P5MX[1], 5.3 * 0.3725 * 60.0 / (31.0 / 3.0), 1e-4);
}

TEST_F(PrepareParametersTest, HalfHourRainfallFractions) {
  fill(s_.ALPH, 0.5f);
  s_.ALPH[2] = 0.05f;
  prepare();
  EXPECT_FLOAT_EQ(s_.ALPH[1], 0.5f);
  EXPECT_FLOAT_EQ(s_.ALPH[2], 0.1f) << "lower limit";
  EXPECT_NEAR(s_.P5MX[1], 5.3 * 0.5 * 60.0 / (31.0 / 3.0), 1e-4);
  EXPECT_NEAR(s_.P5MX[2], 5.3 * 0.05 * 60.0 / (29.0 / 3.0), 1e-4);
}

TEST_F(PrepareParametersTest, HalfHourRainfallInMillimetres) {
  // A largest value of exactly 1 means millimetres. With q = 0.5 / 10:
  // a = (-P5MX / ln(q / (DAYP + 0.01))) / (1 + r).
  fill(s_.ALPH, 1.0f);
  s_.ALPH[1] = 30.0f;
  prepare();
  const double dayp = 31.0 / 3.0;
  const double r = 60.0 / dayp;
  EXPECT_FLOAT_EQ(s_.P5MX[1], 30.0f);
  EXPECT_NEAR(s_.ALPH[1], (-30.0 / std::log(0.05 / (dayp + 0.01))) / (1.0 + r), 1e-5);
  EXPECT_FLOAT_EQ(s_.P5MX[2], 1.0f);
  EXPECT_FLOAT_EQ(s_.ALPH[2], 0.1f) << "1 mm gives a fraction below the lower limit";

  s_ = validStation();
  fill(s_.ALPH, 1.0f);
  prepare();
  for (int m = 1; m <= 12; ++m) EXPECT_FLOAT_EQ(s_.P5MX[m], 1.0f) << m;
}

TEST_F(PrepareParametersTest, HalfHourRainfallOfAlmostDryMonthTakesTheLowerLimit) {
  // DAYP = 31 * 0.001 / 0.999 = 0.031: q / (DAYP + 0.01) = 0.05 / 0.041 > 1,
  // so the logarithm is positive and the fraction negative.
  fill(s_.ALPH, 1.0f);
  s_.ALPH[1] = 30.0f;
  s_.PWD()[1] = 0.001f;
  s_.PWW()[1] = 0.002f;
  prepare();
  EXPECT_NEAR(s_.DAYP[1], 31.0 * 0.001 / 0.999, 1e-6);
  EXPECT_FLOAT_EQ(s_.ALPH[1], 0.1f);
}

TEST_F(PrepareParametersTest, MonthStartTemperaturesAndAnnualValues) {
  s_.TMX[1] = -6.0f;
  s_.TMN[1] = -16.0f;
  s_.TMX[2] = -4.0f;
  s_.TMN[2] = -14.0f;
  s_.TMX[12] = -2.0f;
  s_.TMN[12] = -12.0f;
  prepare();
  EXPECT_FLOAT_EQ(s_.monthStartTemperature[1], (-6.0f - 14.0f - 16.0f) / 4.0f);
  EXPECT_FLOAT_EQ(s_.monthStartTemperature[2], (-4.0f - 14.0f - 6.0f - 16.0f) / 4.0f);
  EXPECT_FLOAT_EQ(s_.monthStartTemperature[3], (20.0f + 10.0f - 4.0f - 14.0f) / 4.0f);
  EXPECT_NEAR(s_.annualMeanTMX, (9 * 20.0 - 12.0) / 12.0, 1e-5);
  EXPECT_NEAR(s_.annualMeanTMN, (9 * 10.0 - 42.0) / 12.0, 1e-5);
  EXPECT_FLOAT_EQ(s_.annualPRCP, 720.0f);
}

TEST_F(PrepareParametersTest, HeatUnitsOfAConstantTemperature) {
  // Every month starts at 15 C: 365 days of 15 heat units.
  prepare();
  EXPECT_NEAR(s_.annualHeatUnits, 5475.0, 0.1);
  EXPECT_EQ(summaryLine("         ANNUAL HEAT"), "         ANNUAL HEAT UNITS =    5475. C");
}

TEST_F(PrepareParametersTest, ParameterTableRows) {
  prepare();
  std::string pwd = " PW/D";
  for (int m = 1; m <= 12; ++m) pwd += "    0.200";
  EXPECT_EQ(summaryLine(" PW/D"), pwd + std::string(11, ' ') + "PW/D");
  EXPECT_EQ(summaryLine("  TMX").size(), 128u);
  EXPECT_EQ(summaryLine("  TMX").substr(113, 15), "    20.00   TMX");
  EXPECT_EQ(summaryLine(" PRCP").substr(113, 15), "    720.0  PRCP");
  EXPECT_EQ(summaryLine(" DAYP").substr(5, 9), "    10.33");
  EXPECT_EQ(summaryLine("  TDP").substr(5, 9), "    0.700");
}

TEST_F(PrepareParametersTest, DrawsOnlyFromTheRainAmountSlot) {
  prepare();
  for (int stream = 1; stream <= RandomStreams::kStreamCount; ++stream) {
    if (stream == RandomStreams::kRainAmountSlot)
      EXPECT_NE(streams_.seed(stream), kInitialSeeds[stream]);
    else
      EXPECT_EQ(streams_.seed(stream), kInitialSeeds[stream]) << stream;
  }
}

TEST_F(PrepareParametersTest, InputsLine) {
  struct Case {
    int code;
    const char* line;
  } const cases[] = {
      {0, "         **********RAIN, TEMP, RAD, WIND SPEED, & REL HUM ARE GENERATED**********"},
      {-3, "         **********RAIN, TEMP, RAD, WIND SPEED, & REL HUM ARE GENERATED**********"},
      {1, "         **********RAIN IS INPUT**********"},
      {10, "         **********RAIN IS INPUT**********"},
      {31, "         **********RAIN,  RAD, ARE INPUT**********"},
      {2345, "         **********RAIN, RHUM, WSPD,  RAD, TEMP, ARE INPUT**********"},
      {7, "         **********RAIN, RHUM, ARE INPUT**********"},  // a digit above 5 is listed as humidity
  };
  for (const Case& c : cases) {
    s_ = validStation();
    prepare(c.code);
    EXPECT_EQ(summaryLine("         **********"), c.line) << c.code;
    const int lineIndex = static_cast<int>(
        std::find(summary_.begin(), summary_.end(), std::string(c.line)) - summary_.begin());
    ASSERT_GT(lineIndex, 0);
    EXPECT_EQ(summary_[static_cast<size_t>(lineIndex - 1)], "") << "the inputs line follows an empty line";
  }
}

TEST(DecodeInputVariables, FlagsAndListedDigits) {
  struct Case {
    int code;
    std::array<bool, 5> flags;
    std::vector<int> listed;
  } const cases[] = {
      {2345, {false, true, true, true, true}, {5, 4, 3, 2}},
      {1, {true, false, false, false, false}, {}},
      {10, {false, false, false, false, false}, {}},  // the lowest digit 0 ends the digits
      {21, {true, true, false, false, false}, {2}},
      {12345, {false, true, true, true, true}, {5, 4, 3, 2}},  // four digits at most
      {305, {false, false, false, false, true}, {5}},
      {7, {false, false, false, false, false}, {7}},  // above 5: listed, no flag
  };
  for (const Case& c : cases) {
    StationParameters s;
    InputVariables inputs = decodeInputVariables(c.code, s);
    for (int n = 1; n <= kMeasuredVariableCount; ++n)
      EXPECT_EQ(s.measures(static_cast<MeasuredVariable>(n)), c.flags[static_cast<size_t>(n - 1)]) << c.code << " " << n;
    EXPECT_EQ(std::vector<int>(inputs.listed, inputs.listed + inputs.listedCount), c.listed) << c.code;
  }
}

}  // namespace
}  // namespace kova
