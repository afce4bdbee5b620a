#pragma once

#include "records/monthly_values.h"
#include "reports/accumulators.h"

namespace kova {

class OutputFile;
struct RunBanner;

// The closing table of a run: monthly means over the run's years, the
// spread and skew of the daily values, and the extremes of the yearly totals.
// Each row holds twelve monthly values and, where the report shows one, the
// value of the whole year.
struct SummaryTable {
  float maxAnnualPrecipitation = 0.0f, minAnnualPrecipitation = 0.0f, annualPrecipitationStdDev = 0.0f;
  float maxDailyPrecipitation = 0.0f;
  float maxAnnualWetDays = 0.0f, minAnnualWetDays = 0.0f, annualWetDaysStdDev = 0.0f;

  MonthlyValues tmax, tmin;              // mean of the month's days
  MonthlyValues tmaxStdDev, tminStdDev;  // of the month's days, all years pooled
  MonthlyValues radiation, precipitation, wetDays, ei, windSpeed, windyDays, dayLength;  // per year
  MonthlyValues precipitationStdDev, precipitationSkew;  // of the wet days' amounts, all years pooled
  float annualTmax = 0.0f, annualTmin = 0.0f, annualRadiation = 0.0f, annualPrecipitation = 0.0f;
  float annualWetDays = 0.0f, annualEi = 0.0f, annualWindSpeed = 0.0f, annualWindyDays = 0.0f;
};

// The summary table of a run of `years` from its statistics. A run of no
// years has nothing to average: its means stay sums (0). A month with fewer
// than three wet days shows no spread or skew of its amounts.
SummaryTable summarizeRun(const Accumulators& accumulators, int years);

// Writes the summary table after a banner.
void writeSummary(OutputFile& summary, const SummaryTable& table, int years, const RunBanner& banner);

}  // namespace kova
