#include "app/day_reports.h"

#include "app/process_signals.h"
#include "formats/daily_extra_file.h"
#include "inputs/daily_weather_file.h"
#include "reports/run_messages.h"

namespace kova {

#ifndef KOVA_ARITHMETIC_ONLY

void DayReports::day(const SimulationClock& clock, const DailyWeather& weather) {
  // A stop asked for by a signal is made here, between two days.
  stopIfInterrupted();
  // The station trailer goes on day 15 of the first year (of a run that starts by then).
  records_.add(dailyRecordValues(clock, weather), clock.yearNumber == 1 && clock.dayOfYear == 15);
  if (dailyExtra_ != nullptr) daily_extra_file::write(*dailyExtra_, dailyExtraValues(clock, weather));
  accumulateDay(accumulators_, weather, clock.month);
}

void DayReports::finish() { records_.finish(); }

void DayReports::monthEnded(int month, int days) { closeMonth(accumulators_, month, days); }

void DayReports::yearEnded(int year) { closeYear(accumulators_, year, banner_, summary_); }

#else

// The arithmetic-only build of bench/ (kova-arithmetic): the same days and
// statistics, but no daily records and no year tables, so that timing it
// against kova shows what writing them costs.
void DayReports::day(const SimulationClock& clock, const DailyWeather& weather) {
  accumulateDay(accumulators_, weather, clock.month);
}

void DayReports::monthEnded(int month, int days) { closeMonth(accumulators_, month, days); }

void DayReports::yearEnded(int) { closeYearWithoutTable(accumulators_); }

void DayReports::finish() {}

#endif

bool MeasuredDayFile::next(const SimulationClock& clock, MeasuredDay& day) {
  if (readMeasuredDay(file_, day)) return true;
  writeMeasuredFileEnded(summary_, clock);
  return false;
}

}  // namespace kova
