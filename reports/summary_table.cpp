#include "reports/summary_table.h"

#include "reports/general_information.h"
#include "reports/run_banner.h"
#include "reports/sample_statistics.h"
#include "textio/layout.h"

namespace kova {

SummaryTable summarizeRun(const Accumulators& acc, int years) {
  using V = AccumulatedVariable;
  SummaryTable t;
  const float y = static_cast<float>(years);
  const bool divide = years > 0;
  auto perYear = [&](float sum) { return divide ? sum / y : sum; };
  for (int m = 1; m <= 12; ++m) {
    t.radiation[m] = perYear(acc.runMonthlyRadiation[m]);
    t.windSpeed[m] = perYear(acc.runMonthlyWindSpeed[m]);
    t.dayLength[m] = perYear(acc.runMonthlyDayLength[m]);
    t.ei[m] = perYear(acc.runMonthlyEi[m]);
    t.windyDays[m] = perYear(acc.windyDayCount[m]);
    t.annualWindyDays = t.annualWindyDays + t.windyDays[m];

    const float n = acc.wetDayCount[m];
    if (n >= 3.0f) {
      const float s1 = acc.wetDayPrecipitationSum[m];
      const float s2 = acc.wetDayPrecipitationSquares[m];
      const float s3 = acc.wetDayPrecipitationCubes[m];
      float sd = 0.0f;
      standardDeviation(s1, s2, n, sd);
      t.precipitationStdDev[m] = sd;
      t.precipitationSkew[m] = skewCoefficient(n, s1, s2, s3, sd);
    }
    t.precipitation[m] = perYear(acc.wetDayPrecipitationSum[m]);
    t.wetDays[m] = perYear(acc.wetDayCount[m]);

    // A month without days keeps 0 (its sums) for the means and deviations.
    const float days = acc.dayCount[m];
    float sd = 0.0f;
    if (standardDeviation(acc.tmaxSum[m], acc.tmaxSumSquares[m], days, sd)) {
      t.tmaxStdDev[m] = sd;
      standardDeviation(acc.tminSum[m], acc.tminSumSquares[m], days, sd);
      t.tminStdDev[m] = sd;
      t.tmax[m] = acc.tmaxSum[m] / days;
      t.tmin[m] = acc.tminSum[m] / days;
    }
  }

  t.maxAnnualPrecipitation = acc.maxAnnualPrecipitation;
  t.minAnnualPrecipitation = acc.minAnnualPrecipitation;
  t.maxDailyPrecipitation = acc.maxDailyPrecipitation;
  t.maxAnnualWetDays = acc.maxAnnualWetDays;
  t.minAnnualWetDays = acc.minAnnualWetDays;
  // Means and deviations over the years need two of them; one year's values are shown as they are.
  const bool overYears = years > 1;
  auto overTheYears = [&](float sum) { return overYears ? sum / y : sum; };
  if (overYears) {
    standardDeviation(acc.annualPrecipitationSum, acc.annualPrecipitationSquares, y, t.annualPrecipitationStdDev);
    standardDeviation(acc.annualWetDaysSum, acc.annualWetDaysSquares, y, t.annualWetDaysStdDev);
  }
  t.annualWetDays = overTheYears(acc.annualWetDaysSum);
  t.annualTmax = overTheYears(acc.runYearSums[V::kTmax]);
  t.annualTmin = overTheYears(acc.runYearSums[V::kTmin]);
  t.annualRadiation = overTheYears(acc.runYearSums[V::kRadiation]);
  t.annualPrecipitation = overTheYears(acc.runYearSums[V::kPrecipitation]);
  t.annualEi = overTheYears(acc.runYearSums[V::kEi]);
  t.annualWindSpeed = overTheYears(acc.runYearSums[V::kWindSpeed]);
  return t;
}

void writeSummary(OutputFile& summary, const SummaryTable& t, int years, const RunBanner& banner) {
  static const Layout kHeading(R"((/,1X,"____________________SUMMARY TABLE____________________"))");
  static const Layout kPrecipitation(
      R"((/,5X,"ANNUAL RAINFALL(MM)   MAX=",F6.0,3X,"MIN=",F6.0,3X,"STDV=",F5.0,/,5X,"DAILY RAINFALL (MM)   MAX=",F6.0,/,5X,"ANNUAL RAIN DAYS      MAX=",F6.0,3X,"MIN=",F6.0,3X,"STDV=",F5.0))");
  banner.write(summary, true);
  kHeading.write(summary);
  kPrecipitation.write(summary, t.maxAnnualPrecipitation, t.minAnnualPrecipitation, t.annualPrecipitationStdDev,
                       t.maxDailyPrecipitation, t.maxAnnualWetDays, t.minAnnualWetDays, t.annualWetDaysStdDev);
  writeMonthHeader(summary, years);
  writeTableRow(summary, RowLayout::kR13, " TMX", t.tmax, t.annualTmax);
  writeTableRow(summary, RowLayout::kR13, " TMN", t.tmin, t.annualTmin);
  writeTableRow(summary, RowLayout::kR12, "SDMX", t.tmaxStdDev);
  writeTableRow(summary, RowLayout::kR12, "SDMN", t.tminStdDev);
  writeTableRow(summary, RowLayout::kR13, " RAD", t.radiation, t.annualRadiation);
  writeTableRow(summary, RowLayout::kR13, "PRCP", t.precipitation, t.annualPrecipitation);
  writeTableRow(summary, RowLayout::kR12, "SDRF", t.precipitationStdDev);
  writeTableRow(summary, RowLayout::kR12, "SKRF", t.precipitationSkew);
  writeTableRow(summary, RowLayout::kR13, "DAYP", t.wetDays, t.annualWetDays);
  writeTableRow(summary, RowLayout::kR13Whole, "  EI", t.ei, t.annualEi);
  writeTableRow(summary, RowLayout::kR13, "WSPD", t.windSpeed, t.annualWindSpeed);
  writeTableRow(summary, RowLayout::kR13, "DAYW", t.windyDays, t.annualWindyDays);
  writeTableRow(summary, RowLayout::kR12, "HRLT", t.dayLength);
}

}  // namespace kova
