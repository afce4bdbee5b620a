#pragma once

#include <array>
#include <vector>

#include "tools/stats/series/observed_series.h"
#include "tools/stats/series/series_calendar.h"

namespace kova::stats {

// Precipitation totals and wet-day counts of the complete months and years
// of a series: a month (year) counts only when every one of its calendar
// days is in the series with a precipitation value (in a series without
// leap days, calendarOf, February has 28 days and every year 365). Their
// spread from one year to the next is the inter-annual variability.
struct PeriodTotals {
  // By calendar month, January first; one value per complete month-year.
  std::array<std::vector<double>, 12> monthlyPrecipitation, monthlyWetDays;
  std::vector<double> annualPrecipitation, annualWetDays;
  std::vector<int> completeYears;
  // Largest daily amount of each complete year, in the order of completeYears.
  std::vector<double> annualMaxima;
};

PeriodTotals periodTotals(const ObservedSeries& series);

}  // namespace kova::stats
