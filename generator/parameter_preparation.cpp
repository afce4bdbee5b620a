#include "generator/parameter_preparation.h"

#include <algorithm>
#include <cmath>

#include "formats/missing_values.h"
#include "generator/calibration_deviates.h"
#include "generator/precipitation.h"
#include "generator/solar_geometry.h"
#include "records/calendar.h"

namespace kova {
namespace {

constexpr float kMissing = missing::kUnsetBelow;
constexpr float kRainShapeMissing = missing::kRainShapeBelow;

float daysOfMonth(int month) { return static_cast<float>(kMonthStart(month + 1) - kMonthStart(month)); }
int middleDayOf(int month) { return (kMonthStart(month) + kMonthStart(month + 1)) / 2; }

float largestOf(const MonthlyValues& v) {
  float largest = v[1];
  for (int m = 2; m <= 12; ++m) largest = std::max(largest, v[m]);
  return largest;
}

// Values the site file may leave out or give out of range.
void applySiteDefaults(StationParameters& s) {
  if (s.windPower < kMissing) s.windPower = 0.5f;
  if (s.p5mxYears < kMissing) s.p5mxYears = 10.0f;
  s.latitudeTerms = setLatitudeTerms(s.latitude);
}

// Chooses the rainfall distribution: the exponential one when a month lacks
// its standard deviation or skew. Returns the exponential scale (0 for the
// skewed normal), 10100 over the sum of 10000 unit draws.
float chooseRainfallDistribution(StationParameters& s, RandomStreams& streams, PreparationRecord& record) {
  int first = 0;
  for (int k = 1; k <= 12 && first == 0; ++k)
    if (s.SDRF()[k] < kRainShapeMissing || s.SKRF()[k] < kRainShapeMissing) first = k;
  if (first == 0) {
    s.exponentialRainfall = false;
    return 0.0f;
  }
  if (s.EXPK < 1e-10f || s.EXPK > 1.6f) s.EXPK = 1.3f;
  record.missingShapeMonth = first;
  record.missingSDRF = s.SDRF()[first];
  record.missingSKRF = s.SKRF()[first];
  s.exponentialRainfall = true;
  float sum = 0.0f;
  for (int i = 0; i < 10000; ++i) {
    float u = streams.nextUniform(RandomStreams::kRainAmountSlot);
    sum = sum + std::pow(-std::log(u), s.EXPK);
  }
  return 10100.0f / sum;
}

// The month's wet days from its wet/dry probabilities, or, when those are
// inconsistent, new probabilities from its wet days.
void correctWetDryProbabilities(StationParameters& s, int k, WetDryCorrection& correction) {
  const float n = daysOfMonth(k);
  float p = s.PWD()[k];
  float q = s.PWW()[k];
  if (q > p && p > 0.0f) {
    s.DAYP[k] = (n * p) / ((1.0f - q) + p);
    return;
  }
  s.DAYP[k] = std::max(0.1f, s.DAYP[k]);
  s.PWD()[k] = (0.0001f + s.DAYP[k]) * s.BTA / n;
  s.PWW()[k] = (1.0f + s.PWD()[k]) - s.BTA;
  correction = {true, p, q, s.PWD()[k], s.PWW()[k], s.DAYP[k]};
}

// Month by month: the mid-month day length and maximum radiation, standard
// deviations from extremes, the wet days and probabilities, the mean rainfall
// of a wet day and a radiation estimate where it is missing.
void deriveMonthlyValues(StationParameters& s, PreparationRecord& record) {
  for (int k = 1; k <= 12; ++k) {
    SolarDay middle = computeSolarDay(s.latitudeTerms, middleDayOf(k));
    s.RAMX[k] = middle.maxRadiation;
    s.HRLT[k] = middle.dayLength;
    if (s.SDMX[k] - s.SDMN[k] > 10.0f) {
      // The lines hold the month's extremes: about four deviations from the mean.
      s.SDMX[k] = (s.SDMX[k] - s.TMX[k]) * 0.25f;
      s.SDMN[k] = (s.TMN[k] - s.SDMN[k]) * 0.25f;
    }
    correctWetDryProbabilities(s, k, record.wetDry[k]);
    s.meanRainPerWetDay()[k] = s.PRCP[k] / (s.DAYP[k] + 0.01f);
    if (s.RAD[k] < kMissing) s.RAD[k] = std::sqrt(s.TMX[k] - s.TMN[k]) * 0.21f * s.RAMX[k];
  }
}

// The rainfall correction of each month: the exponential distribution scales
// the mean by `exponentialScale`; the skewed normal one is corrected so that
// 1000 draws of the month give its mean (plus 1 percent).
// The skewed normal's deviates do not depend on the station: they are drawn
// once and replayed (see CalibrationDeviates).
void calibrateRainfall(StationParameters& s, float exponentialScale, RandomStreams& streams,
                       NormalSource& rainNormal) {
  if (s.exponentialRainfall) {
    for (int k = 1; k <= 12; ++k) {
      rainNormal.previous = streams.nextUniform(RandomStreams::kRainAmountSlot);
      s.meanRainPerWetDay()[k] = s.meanRainPerWetDay()[k] * exponentialScale;
      s.rainCorrection[k] = 1.0f;
    }
    return;
  }
  const CalibrationDeviates& deviates = CalibrationDeviates::draw(streams, rainNormal);
  for (int k = 1; k <= 12; ++k) {
    const float m = s.meanRainPerWetDay()[k];
    const float sd = s.SDRF()[k];
    const float g = s.SKRF()[k];
    float sum = 0.0f;
    for (float z : deviates.month(k)) sum = sum + skewedNormalAmount(g / 6.0f, z, sd, g, m);
    s.rainCorrection[k] = (m * 1010.0f) / sum;
  }
}

// The month-start temperatures, the radiation unit, the share of wet days and
// the whole-year means and sums (radiation brought to MJ/m2).
void deriveYearValues(StationParameters& s) {
  for (int m = 2; m <= 12; ++m)
    s.monthStartTemperature[m] = (s.TMX[m] + s.TMN[m] + s.TMX[m - 1] + s.TMN[m - 1]) * 0.25f;
  s.monthStartTemperature[1] = (s.TMX[1] + (s.TMX[12] + s.TMN[12]) + s.TMN[1]) * 0.25f;
  s.radiationFactor = largestOf(s.RAD) > 100.0f ? 0.04184f : 1.0f;  // langleys to MJ/m2
  float sumTMX = 0.0f;
  for (int m = 1; m <= 12; ++m) sumTMX = sumTMX + s.TMX[m];
  s.annualMeanTMX = sumTMX / 12.0f;
  float sumTMN = 0.0f;
  float sumRAD = 0.0f;
  s.annualPRCP = 0.0f;
  s.annualDAYP = 0.0f;
  for (int l = 1; l <= 12; ++l) {
    s.wetDayFraction[l] = s.DAYP[l] / daysOfMonth(l);
    s.annualDAYP = s.annualDAYP + s.DAYP[l];
    s.annualPRCP = s.annualPRCP + s.PRCP[l];
    sumTMN = sumTMN + s.TMN[l];
    sumRAD = sumRAD + s.RAD[l];
    s.RAD[l] = s.RAD[l] * s.radiationFactor;
  }
  s.annualMeanTMN = sumTMN / 12.0f;
  s.annualMeanRAD = (s.radiationFactor * sumRAD) / 12.0f;
}

// The monthly relative humidity: from dew points when the line holds any
// value above 1, estimated from the temperature range where a fraction is
// missing, the fraction itself otherwise.
void deriveHumidity(StationParameters& s) {
  auto e = [](float kelvin) {
    return std::exp((54.879f - 5.029f * std::log(kelvin)) - 6790.5f / kelvin);
  };
  const bool dewPoints = largestOf(s.TDP) > 1.0f;
  for (int l = 1; l <= 12; ++l) {
    if (dewPoints) {
      float t = (s.TMN[l] + s.TMX[l]) * 0.5f;
      s.RH[l] = (e(s.TDP[l] + 273.0f) * 0.1f) / (e(t + 273.0f) * 0.1f);
    } else if (s.TDP[l] < kMissing) {
      float x = s.TMX[l] - s.TMN[l];
      s.RH[l] = 0.9f - (0.8f * x) / (std::exp(5.122f - 0.1269f * x) + x);
    } else {
      s.RH[l] = s.TDP[l];
    }
  }
}

// The half-hour rainfall: the line of fractions ALPH holds maximum half-hour
// rainfalls in mm when a value reaches 1, fractions when one is above 0, and
// nothing otherwise (the fraction is then estimated from the temperature).
// P5MX is the largest half-hour rainfall, ALPH ends within 0.1..0.95.
void deriveHalfHourRainfall(StationParameters& s) {
  const float q = 0.5f / s.p5mxYears;
  const float largestALPH = largestOf(s.ALPH);
  const float alphaScale = (0.3725f / (s.annualMeanTMX + 20.0f)) * s.alphaAdjustment;
  for (int l = 1; l <= 12; ++l) {
    const float r = s.PRCP[l] / (s.DAYP[l] + 1e-10f);
    float a = s.ALPH[l];
    if (largestALPH >= 1.0f) {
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
    result.listed[result.listedCount++] = d;
  }
  return result;
}

PreparationRecord prepareParameters(StationParameters& s, int inputVariablesCode, int firstYearLeapFree,
                                    RandomStreams& streams, NormalSource& rainNormal) {
  PreparationRecord record;
  applySiteDefaults(s);
  if (inputVariablesCode > 0) {
    record.allGenerated = false;
    record.inputs = decodeInputVariables(inputVariablesCode, s);
  }
  if (s.BTA < 0.3f || s.BTA > 0.95f) s.BTA = 0.75f;
  const float exponentialScale = chooseRainfallDistribution(s, streams, record);
  deriveMonthlyValues(s, record);
  calibrateRainfall(s, exponentialScale, streams, rainNormal);
  deriveYearValues(s);
  deriveHumidity(s);
  deriveHalfHourRainfall(s);
  s.annualHeatUnits = heatUnits(1, 365, 0.0f, s.monthStartTemperature, firstYearLeapFree);
  return record;
}

}  // namespace kova
