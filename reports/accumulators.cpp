#include "reports/accumulators.h"

#include <algorithm>
#include <cmath>

#include "reports/general_information.h"
#include "reports/run_banner.h"
#include "textio/layout.h"

namespace kova {
namespace {

using V = AccumulatedVariable;

// Variables whose month value is the mean of its days; the others are sums.
constexpr V kDailyMeans[] = {V::kTmax, V::kTmin, V::kRadiation, V::kWindSpeed, V::kRelativeHumidity, V::kDayLength};
// Variables whose year value is the mean of its months; the others are sums.
constexpr V kMonthlyMeans[] = {V::kTmax, V::kTmin, V::kRadiation, V::kWindSpeed, V::kRelativeHumidity};

}  // namespace

void accumulateDay(Accumulators& acc, const DailyWeather& w, int m) {
  Accumulators::VariableRow& cell = acc.monthTable(m);
  cell[V::kTmax] += w.tmax;
  cell[V::kTmin] += w.tmin;
  cell[V::kRadiation] += w.radiation;
  cell[V::kWindSpeed] += w.windSpeed;
  cell[V::kRelativeHumidity] += w.relativeHumidity;
  cell[V::kDayLength] += w.dayLength;
  cell[V::kSnowfall] += w.snowfall;
  cell[V::kEi] += w.ei;
  acc.dayCount[m] += 1.0f;
  acc.tmaxSum[m] += w.tmax;
  acc.tmaxSumSquares[m] += w.tmax * w.tmax;
  acc.tminSum[m] += w.tmin;
  acc.tminSumSquares[m] += w.tmin * w.tmin;
  if (w.windSpeed > 6.0f) {
    acc.windyDayCount[m] += 1.0f;
    cell[V::kWindyDays] += 1.0f;
  }
  if (w.wetState == WetState::kWet) {
    float p = w.recordedPrecipitation;
    cell[V::kPrecipitation] += p;
    cell[V::kWetDays] += 1.0f;
    acc.maxDailyPrecipitation = std::max(acc.maxDailyPrecipitation, p);
    acc.wetDayCount[m] += 1.0f;
    acc.wetDayPrecipitationSum[m] += p;
    acc.wetDayPrecipitationSquares[m] += p * p;
    acc.wetDayPrecipitationCubes[m] += (p * p) * p;
  }
}

void closeMonth(Accumulators& acc, int m, int days) {
  Accumulators::VariableRow& cell = acc.monthTable(m);
  const float n = static_cast<float>(days);
  for (V v : kDailyMeans) cell[v] = cell[v] / n;
  acc.runMonthlyRadiation[m] += cell[V::kRadiation];
  acc.runMonthlyWindSpeed[m] += cell[V::kWindSpeed];
  acc.runMonthlyDayLength[m] += cell[V::kDayLength];
  acc.runMonthlyEi[m] += cell[V::kEi];
  for (V v : kAccumulatedVariables) acc.yearRow[v] += cell[v];
}

void closeYear(Accumulators& acc, int year, const RunBanner& banner, OutputFile& summary) {
  for (V v : kMonthlyMeans) acc.yearRow[v] = acc.yearRow[v] / 12.0f;
  for (V v : kAccumulatedVariables) acc.runYearSums[v] += acc.yearRow[v];
  if (acc.yearsSinceBanner == 0 || acc.yearsSinceBanner == 4) {
    banner.write(summary, true);
    acc.yearsSinceBanner = 0;
  }
  writeMonthHeader(summary, year);
  acc.yearsSinceBanner += 1;
  for (V v : kAccumulatedVariables) {
    if (v == V::kDayLength) continue;  // the year table has no day-length row
    MonthlyValues row;
    for (int m = 1; m <= 12; ++m) row[m] = acc.monthTable(m)[v];
    writeTableRow(summary, RowLayout::kR13, variableName(labelNumberOf(v)), row, acc.yearRow[v]);
  }
  float p = acc.yearRow[V::kPrecipitation];
  float w = acc.yearRow[V::kWetDays];
  acc.maxAnnualPrecipitation = std::max(acc.maxAnnualPrecipitation, p);
  acc.minAnnualPrecipitation = std::min(acc.minAnnualPrecipitation, p);
  acc.annualPrecipitationSum += p;
  acc.annualPrecipitationSquares += p * p;
  acc.maxAnnualWetDays = std::max(acc.maxAnnualWetDays, w);
  acc.minAnnualWetDays = std::min(acc.minAnnualWetDays, w);
  acc.annualWetDaysSum += w;
  acc.annualWetDaysSquares += w * w;
  acc.yearRow = {};
  acc.monthTableRows = {};
}

void writeSummary(Accumulators& acc, int years, const RunBanner& banner, OutputFile& summary) {
  const float y = static_cast<float>(years);
  // A run of no years has nothing to average: its means stay 0.
  const bool divide = years > 0;
  float windyDays = 0.0f;
  for (int m = 1; m <= 12; ++m) {
    if (divide) {
      acc.runMonthlyRadiation[m] = acc.runMonthlyRadiation[m] / y;
      acc.runMonthlyWindSpeed[m] = acc.runMonthlyWindSpeed[m] / y;
      acc.runMonthlyDayLength[m] = acc.runMonthlyDayLength[m] / y;
      acc.runMonthlyEi[m] = acc.runMonthlyEi[m] / y;
      acc.windyDayCount[m] = acc.windyDayCount[m] / y;
    }
    windyDays = windyDays + acc.windyDayCount[m];
    float n = acc.wetDayCount[m];
    if (n >= 3.0f) {
      float s1 = acc.wetDayPrecipitationSum[m];
      float s2 = acc.wetDayPrecipitationSquares[m];
      float s3 = acc.wetDayPrecipitationCubes[m];
      float sd = 0.0f;
      standardDeviation(s1, s2, n, sd);
      acc.wetDayPrecipitationSquares[m] = sd;
      acc.wetDayPrecipitationCubes[m] = skewCoefficient(n, s1, s2, s3, sd);
    } else {
      // Too few wet days for a spread and a skew.
      acc.wetDayPrecipitationSquares[m] = 0.0f;
      acc.wetDayPrecipitationCubes[m] = 0.0f;
    }
    if (divide) {
      acc.wetDayPrecipitationSum[m] = acc.wetDayPrecipitationSum[m] / y;
      acc.wetDayCount[m] = acc.wetDayCount[m] / y;
    }
    float days = acc.dayCount[m];
    float sd = 0.0f;
    if (standardDeviation(acc.tmaxSum[m], acc.tmaxSumSquares[m], days, sd)) {
      acc.tmaxSumSquares[m] = sd;
      if (standardDeviation(acc.tminSum[m], acc.tminSumSquares[m], days, sd)) {
        acc.tminSumSquares[m] = sd;
        acc.tmaxSum[m] = acc.tmaxSum[m] / days;
        acc.tminSum[m] = acc.tminSum[m] / days;
      }
    } else {
      acc.tmaxSumSquares[m] = 0.0f;
    }
  }
  if (years > 1) {
    float sd = 0.0f;
    standardDeviation(acc.annualPrecipitationSum, acc.annualPrecipitationSquares, y, sd);
    acc.annualPrecipitationSquares = sd;
    standardDeviation(acc.annualWetDaysSum, acc.annualWetDaysSquares, y, sd);
    acc.annualWetDaysSquares = sd;
    acc.annualWetDaysSum = acc.annualWetDaysSum / y;
    for (V v : kAccumulatedVariables) acc.runYearSums[v] = acc.runYearSums[v] / y;
  } else {
    acc.annualPrecipitationSquares = 0.0f;
    acc.annualWetDaysSquares = 0.0f;
  }

  static const Layout kHeading(R"((/,1X,"____________________SUMMARY TABLE____________________"))");
  static const Layout kPrecipitation(
      R"((/,5X,"ANNUAL RAINFALL(MM)   MAX=",F6.0,3X,"MIN=",F6.0,3X,"STDV=",F5.0,/,5X,"DAILY RAINFALL (MM)   MAX=",F6.0,/,5X,"ANNUAL RAIN DAYS      MAX=",F6.0,3X,"MIN=",F6.0,3X,"STDV=",F5.0))");
  banner.write(summary, true);
  kHeading.write(summary);
  kPrecipitation.write(summary, acc.maxAnnualPrecipitation, acc.minAnnualPrecipitation, acc.annualPrecipitationSquares,
                       acc.maxDailyPrecipitation, acc.maxAnnualWetDays, acc.minAnnualWetDays,
                       acc.annualWetDaysSquares);
  writeMonthHeader(summary, years);
  writeTableRow(summary, RowLayout::kR13, " TMX", acc.tmaxSum, acc.runYearSums[V::kTmax]);
  writeTableRow(summary, RowLayout::kR13, " TMN", acc.tminSum, acc.runYearSums[V::kTmin]);
  writeTableRow(summary, RowLayout::kR12, "SDMX", acc.tmaxSumSquares);
  writeTableRow(summary, RowLayout::kR12, "SDMN", acc.tminSumSquares);
  writeTableRow(summary, RowLayout::kR13, " RAD", acc.runMonthlyRadiation, acc.runYearSums[V::kRadiation]);
  writeTableRow(summary, RowLayout::kR13, "PRCP", acc.wetDayPrecipitationSum, acc.runYearSums[V::kPrecipitation]);
  writeTableRow(summary, RowLayout::kR12, "SDRF", acc.wetDayPrecipitationSquares);
  writeTableRow(summary, RowLayout::kR12, "SKRF", acc.wetDayPrecipitationCubes);
  writeTableRow(summary, RowLayout::kR13, "DAYP", acc.wetDayCount, acc.annualWetDaysSum);
  writeTableRow(summary, RowLayout::kR13Whole, "  EI", acc.runMonthlyEi, acc.runYearSums[V::kEi]);
  writeTableRow(summary, RowLayout::kR13, "WSPD", acc.runMonthlyWindSpeed, acc.runYearSums[V::kWindSpeed]);
  writeTableRow(summary, RowLayout::kR13, "DAYW", acc.windyDayCount, windyDays);
  writeTableRow(summary, RowLayout::kR12, "HRLT", acc.runMonthlyDayLength);
}

}  // namespace kova
