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

namespace {

// The year row of means and sums, added to the run's sums.
void finishYearRow(Accumulators& acc) {
  for (V v : kMonthlyMeans) acc.yearRow[v] = acc.yearRow[v] / 12.0f;
  for (V v : kAccumulatedVariables) acc.runYearSums[v] += acc.yearRow[v];
}

// The year's precipitation and wet days into the run's annual statistics;
// the month table and year row start again empty.
void foldYear(Accumulators& acc) {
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

}  // namespace

void closeYearWithoutTable(Accumulators& acc) {
  finishYearRow(acc);
  foldYear(acc);
}

void closeYear(Accumulators& acc, int year, const RunBanner& banner, OutputFile& summary) {
  finishYearRow(acc);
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
  foldYear(acc);
}

}  // namespace kova
