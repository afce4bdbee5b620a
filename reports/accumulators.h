#pragma once

#include <array>
#include <cstddef>

#include "records/day_state.h"
#include "records/monthly_values.h"
#include "reports/sample_statistics.h"

namespace kova {

class OutputFile;
struct RunBanner;

// The statistics of one run's simulated weather: the current year's month
// table and year row, and the whole-run sums that become the summary table.
// Variables are numbered as the report labels: 1 TMX, 2 TMN, 3 RAD, 4 PRCP,
// 5 SNOF, 6 WSPD, 7 RHUM, 8 EI, 9 DAYP, 10 DAYW, 11 HRLT.
struct Accumulators {
  static constexpr int kVariables = 11;
  // Twelve months of variables 1..11 for the current year.
  struct VariableRow {
    std::array<float, kVariables> v{};
    float& operator[](int variable) { return v[static_cast<std::size_t>(variable - 1)]; }
    float operator[](int variable) const { return v[static_cast<std::size_t>(variable - 1)]; }
  };
  std::array<VariableRow, 12> monthTableRows{};
  VariableRow& monthTable(int month) { return monthTableRows[static_cast<std::size_t>(month - 1)]; }
  VariableRow yearRow;
  VariableRow runYearSums;

  MonthlyValues runMonthlyRadiation, runMonthlyWindSpeed, runMonthlyDayLength, runMonthlyEi;
  MonthlyValues dayCount, tmaxSum, tmaxSumSquares, tminSum, tminSumSquares;
  MonthlyValues wetDayCount, wetDayPrecipitationSum, wetDayPrecipitationSquares, wetDayPrecipitationCubes;
  MonthlyValues windyDayCount;
  float maxDailyPrecipitation = 0.0f;
  float maxAnnualPrecipitation = 0.0f, minAnnualPrecipitation = 1e10f;
  float annualPrecipitationSum = 0.0f, annualPrecipitationSquares = 0.0f;
  float maxAnnualWetDays = 0.0f, minAnnualWetDays = 365.0f;
  float annualWetDaysSum = 0.0f, annualWetDaysSquares = 0.0f;
  int yearsSinceBanner = 0;

  void reset() { *this = Accumulators(); }
};

// Adds the finished day of calendar `month`.
void accumulateDay(Accumulators& acc, const DailyWeather& weather, int month);
// Turns the sums of `month` into its means; `days` of it were simulated this year.
void closeMonth(Accumulators& acc, int month, int days);
// Closes the year and writes its table (after a banner every fourth table).
void closeYear(Accumulators& acc, int year, const RunBanner& banner, OutputFile& summary);
// Turns the run statistics into the summary table and writes it.
void writeSummary(Accumulators& acc, int years, const RunBanner& banner, OutputFile& summary);

}  // namespace kova
