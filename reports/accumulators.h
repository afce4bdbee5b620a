#pragma once

#include "records/day_state.h"
#include "records/monthly_values.h"
#include "records/one_based.h"

namespace kova {

class OutputFile;
struct RunBanner;

// The accumulated variables, numbered as their labels in the report.
enum class AccumulatedVariable {
  kTmax = 1, kTmin, kRadiation, kPrecipitation, kSnowfall, kWindSpeed, kRelativeHumidity, kEi, kWetDays,
  kWindyDays, kDayLength
};
inline constexpr int kAccumulatedVariableCount = 11;
inline constexpr AccumulatedVariable kAccumulatedVariables[kAccumulatedVariableCount] = {
    AccumulatedVariable::kTmax,      AccumulatedVariable::kTmin,          AccumulatedVariable::kRadiation,
    AccumulatedVariable::kPrecipitation, AccumulatedVariable::kSnowfall,  AccumulatedVariable::kWindSpeed,
    AccumulatedVariable::kRelativeHumidity, AccumulatedVariable::kEi,     AccumulatedVariable::kWetDays,
    AccumulatedVariable::kWindyDays, AccumulatedVariable::kDayLength};
// The number of the variable's label (see variableName).
constexpr int labelNumberOf(AccumulatedVariable v) { return static_cast<int>(v); }

// The statistics of one run's simulated weather: the current year's month
// table and year row, and the whole-run sums that become the summary table.
struct Accumulators {
  using VariableRow = OneBased<float, kAccumulatedVariableCount, AccumulatedVariable>;
  // The current year's twelve months.
  OneBased<VariableRow, 12> monthTableRows{};
  VariableRow& monthTable(int month) { return monthTableRows[month]; }
  const VariableRow& monthTable(int month) const { return monthTableRows[month]; }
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
// The same statistics without the table (for measuring the loop without its output).
void closeYearWithoutTable(Accumulators& acc);

}  // namespace kova
