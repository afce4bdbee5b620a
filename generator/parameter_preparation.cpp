#include "generator/parameter_preparation.h"

#include <algorithm>
#include <cmath>

#include "generator/precipitation.h"
#include "generator/solar_geometry.h"
#include "records/calendar.h"
#include "reports/general_information.h"
#include "reports/run_banner.h"
#include "textio/layout.h"

namespace kova {
namespace {

constexpr float kMissing = 1e-10f;
constexpr float kRainShapeMissing = 1e-5f;

float daysOfMonth(int month) { return static_cast<float>(kMonthStart(month + 1) - kMonthStart(month)); }
int middleDayOf(int month) { return (kMonthStart(month) + kMonthStart(month + 1)) / 2; }

float largestOf(const MonthlyValues& v) {
  float largest = v[1];
  for (int m = 2; m <= 12; ++m) largest = std::max(largest, v[m]);
  return largest;
}

// Chooses the rainfall distribution; returns the exponential scale s (or 0).
float chooseRainfallDistribution(StationParameters& s, RandomStreams& streams, OutputFile& summary,
                                 OutputFile& errors) {
  static const Layout kNegativeStatistics(
      R"((5X,"NEG RF STDV OR SKCF MO= ",I2,2X,"RST(2,3)= ",2F6.3,/,5X,"RF GEN W MOD EXP FN, EXPK= ",F7.3))");
  int first = 0;
  for (int k = 1; k <= 12 && first == 0; ++k)
    if (s.SDRF()[k] < kRainShapeMissing || s.SKRF()[k] < kRainShapeMissing) first = k;
  if (first == 0) {
    s.exponentialRainfall = false;
    writeSkewedNormalLine(summary);
    return 0.0f;
  }
  if (s.EXPK < 1e-10f || s.EXPK > 1.6f) s.EXPK = 1.3f;
  kNegativeStatistics.write(errors, first, s.SDRF()[first], s.SKRF()[first], s.EXPK);
  writeExponentialLine(summary, s.EXPK);
  s.exponentialRainfall = true;
  float sum = 0.0f;
  for (int i = 0; i < 10000; ++i) {
    float u = streams.nextUniform(RandomStreams::kRainAmountSlot);
    sum = sum + std::pow(-std::log(u), s.EXPK);
  }
  return 10100.0f / sum;
}

void correctWetDryProbabilities(StationParameters& s, int k, OutputFile& errors) {
  static const Layout kWetDry(
      R"(("WET|DRY PROB MO= ",I2,2X,"PRW(1,2)= ",2F6.3,2X,"BTA= ",F7.3,2X,"RAIN DAYS= ",F5.2))");
  const float n = daysOfMonth(k);
  float p = s.PWD()[k];
  float q = s.PWW()[k];
  if (q > p && p > 0.0f) {
    s.DAYP[k] = (n * p) / ((1.0f - q) + p);
    return;
  }
  kWetDry.write(errors, k, p, q);
  s.DAYP[k] = std::max(0.1f, s.DAYP[k]);
  s.PWD()[k] = (0.0001f + s.DAYP[k]) * s.BTA / n;
  s.PWW()[k] = (1.0f + s.PWD()[k]) - s.BTA;
  kWetDry.write(errors, k, s.PWD()[k], s.PWW()[k], s.BTA, s.DAYP[k]);
}

float relativeHumidityOf(const StationParameters& s, int l, float largestTDP) {
  auto e = [](float kelvin) {
    return std::exp((54.879f - 5.029f * std::log(kelvin)) - 6790.5f / kelvin);
  };
  if (largestTDP > 1.0f) {
    float t = (s.TMN[l] + s.TMX[l]) * 0.5f;
    return (e(s.TDP[l] + 273.0f) * 0.1f) / (e(t + 273.0f) * 0.1f);
  }
  if (s.TDP[l] < kMissing) {
    float x = s.TMX[l] - s.TMN[l];
    return 0.9f - (0.8f * x) / (std::exp(5.122f - 0.1269f * x) + x);
  }
  return s.TDP[l];
}

}  // namespace

InputVariables decodeInputVariables(int code, StationParameters& s) {
  InputVariables result;
  int rest = code;
  for (int taken = 0; taken < 4 && rest > 0; ++taken) {
    DigitSplit split = splitLastDigit(rest);
    rest = split.rest;
    int d = split.digit;
    if (d == 0) break;
    if (d <= kMeasuredVariableCount) s.measured[static_cast<MeasuredVariable>(d)] = true;
    if (d == 1) continue;
    // Digits above 5 are listed as RHUM and set no flag.
    std::string_view label = d == 2 ? variableName(15) : d == 3 ? variableName(3) : d == 4 ? variableName(6)
                                                                                          : variableName(7);
    result.labels[result.labelCount++] = label;
  }
  return result;
}

void prepareParameters(StationParameters& s, int inputVariablesCode, int firstYearLeapFree, int years,
                       RandomStreams& streams, NormalSource& rainNormal, const RunBanner& banner, OutputFile& summary,
                       OutputFile& errors) {
  static const Layout kHumidity(
      R"((5X,"RELATIVE HUMIDITY CORRECTED MO= ",I2,2X,"RH= ",F6.2,2X,"TMX= ",F6.2,2X,"TMN= ",F6.2))");
  // 1. Site defaults.
  if (s.windPower < kMissing) s.windPower = 0.5f;
  if (s.p5mxYears < kMissing) s.p5mxYears = 10.0f;
  // 2. Latitude.
  s.latitudeTerms = setLatitudeTerms(s.latitude);
  // 3. Banner with all input files and the WEATHER DATA heading.
  banner.write(summary, true);
  writeWeatherDataHeading(summary, s.p5mxYears);
  const float q = 0.5f / s.p5mxYears;
  // 4. Measured variables.
  if (inputVariablesCode <= 0) {
    writeAllGeneratedLine(summary);
  } else {
    InputVariables inputs = decodeInputVariables(inputVariablesCode, s);
    writeInputsLine(summary, std::span<const std::string_view>(inputs.labels, static_cast<size_t>(inputs.labelCount)));
  }
  // 5. Wet-dry probability coefficient.
  if (s.BTA < 0.3f || s.BTA > 0.95f) s.BTA = 0.75f;
  writeWetDryCoefficientLine(summary, s.BTA);
  // 6. Rainfall distribution.
  const float exponentialScale = chooseRainfallDistribution(s, streams, summary, errors);
  // 7. Monthly pass.
  for (int k = 1; k <= 12; ++k) {
    SolarDay middle = computeSolarDay(s.latitudeTerms, middleDayOf(k));
    s.RAMX[k] = middle.maxRadiation;
    s.HRLT[k] = middle.dayLength;
    if (s.SDMX[k] - s.SDMN[k] > 10.0f) {
      // The lines hold the month's extremes: about four deviations from the mean.
      s.SDMX[k] = (s.SDMX[k] - s.TMX[k]) * 0.25f;
      s.SDMN[k] = (s.TMN[k] - s.SDMN[k]) * 0.25f;
    }
    correctWetDryProbabilities(s, k, errors);
    s.meanRainPerWetDay()[k] = s.PRCP[k] / (s.DAYP[k] + 0.01f);
    if (s.RAD[k] < kMissing) s.RAD[k] = std::sqrt(s.TMX[k] - s.TMN[k]) * 0.21f * s.RAMX[k];
    rainNormal.previous = streams.nextUniform(RandomStreams::kRainAmountSlot);
    if (s.exponentialRainfall) {
      s.meanRainPerWetDay()[k] = s.meanRainPerWetDay()[k] * exponentialScale;
      s.rainCorrection[k] = 1.0f;
    } else {
      const float m = s.meanRainPerWetDay()[k];
      const float sd = s.SDRF()[k];
      const float g = s.SKRF()[k];
      float sum = 0.0f;
      for (int i = 0; i < 1000; ++i) {
        float z = rainNormal.draw(streams);
        sum = sum + skewedNormalAmount(g / 6.0f, z, sd, g, m);
      }
      s.rainCorrection[k] = (m * 1010.0f) / sum;
    }
  }
  // 8.
  writeRainCorrectionLine(summary, s.rainCorrection);
  // 9. Month-start temperatures.
  for (int m = 2; m <= 12; ++m)
    s.monthStartTemperature[m] = (s.TMX[m] + s.TMN[m] + s.TMX[m - 1] + s.TMN[m - 1]) * 0.25f;
  s.monthStartTemperature[1] = (s.TMX[1] + (s.TMX[12] + s.TMN[12]) + s.TMN[1]) * 0.25f;
  // 10. Whole-year values.
  s.radiationFactor = largestOf(s.RAD) > 100.0f ? 0.04184f : 1.0f;  // langleys to MJ/m2
  const float largestALPH = largestOf(s.ALPH);
  const float largestTDP = largestOf(s.TDP);
  float sumTMX = 0.0f;
  for (int m = 1; m <= 12; ++m) sumTMX = sumTMX + s.TMX[m];
  s.annualMeanTMX = sumTMX / 12.0f;
  const float alphaScale = (0.3725f / (s.annualMeanTMX + 20.0f)) * s.alphaAdjustment;
  // 11.
  float sumTMN = 0.0f;
  float sumRAD = 0.0f;
  s.annualPRCP = 0.0f;
  s.annualDAYP = 0.0f;
  // 12. Second monthly pass.
  for (int l = 1; l <= 12; ++l) {
    const float n = daysOfMonth(l);
    s.wetDayFraction[l] = s.DAYP[l] / n;
    s.annualDAYP = s.annualDAYP + s.DAYP[l];
    s.annualPRCP = s.annualPRCP + s.PRCP[l];
    sumTMN = sumTMN + s.TMN[l];
    sumRAD = sumRAD + s.RAD[l];
    s.RAD[l] = s.RAD[l] * s.radiationFactor;
    s.RH[l] = relativeHumidityOf(s, l, largestTDP);
    kHumidity.write(errors, l, s.RH[l], s.TMX[l], s.TMN[l]);
    const float r = s.PRCP[l] / (s.DAYP[l] + 1e-10f);
    float a = s.ALPH[l];
    if (largestALPH >= 1.0f) {
      // Line 13 holds maximum half-hour rainfalls in mm.
      s.P5MX[l] = a;
      a = ((-s.P5MX[l] / std::log(q / (s.DAYP[l] + 0.01f))) * s.alphaAdjustment) / (1.0f + r);
    } else if (largestALPH >= 1e-10f) {
      s.P5MX[l] = 5.3f * a * r;
    } else {
      a = std::max(0.05f, (std::max(1.0f, s.TMX[l]) + 20.0f) * alphaScale);
      s.P5MX[l] = 5.3f * a * r;
    }
    // NaN (0 / 0 from an empty month) takes the lower limit like -inf does.
    if (!(a >= 0.1f)) a = 0.1f;
    if (a > 0.95f) a = 0.95f;
    s.ALPH[l] = a;
  }
  // 13.
  s.annualMeanTMN = sumTMN / 12.0f;
  s.annualMeanRAD = (s.radiationFactor * sumRAD) / 12.0f;
  // 14. Heat units and the parameter table.
  s.annualHeatUnits = heatUnits(1, 365, 0.0f, s.monthStartTemperature, firstYearLeapFree);
  writeHeatUnitsLine(summary, s.annualHeatUnits);
  writeAverageMonthlyTable(summary, s, years);
}

}  // namespace kova
