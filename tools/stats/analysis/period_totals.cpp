#include "tools/stats/analysis/period_totals.h"

#include <algorithm>

#include "tools/stats/analysis/monthly_summary.h"

namespace kova::stats {

namespace {

// One month or year being added up: complete while its days have come in
// order, one after the other, each with an amount.
struct Tally {
  double total = 0.0, wetDays = 0.0, largest = 0.0;
  int days = 0;
  bool broken = false;
};

}  // namespace

PeriodTotals periodTotals(const ObservedSeries& series) {
  PeriodTotals out;
  const SeriesCalendar calendar = calendarOf(series);
  Tally month, year;
  Date monthOf{}, yearOf{};
  std::optional<Date> previous;
  auto closeMonth = [&]() {
    if (monthOf.year != 0 && !month.broken && month.days == daysInMonthOf(monthOf.year, monthOf.month, calendar)) {
      out.monthlyPrecipitation[static_cast<size_t>(monthOf.month - 1)].push_back(month.total);
      out.monthlyWetDays[static_cast<size_t>(monthOf.month - 1)].push_back(month.wetDays);
    }
    month = Tally{};
  };
  auto closeYear = [&]() {
    if (yearOf.year != 0 && !year.broken && year.days == daysInYearOf(yearOf.year, calendar)) {
      out.annualPrecipitation.push_back(year.total);
      out.annualWetDays.push_back(year.wetDays);
      out.completeYears.push_back(yearOf.year);
      out.annualMaxima.push_back(year.largest);
    }
    year = Tally{};
  };
  for (const ObservedDay& day : series.days) {
    if (day.date.year != monthOf.year || day.date.month != monthOf.month) {
      closeMonth();
      monthOf = day.date;
    }
    if (day.date.year != yearOf.year) {
      closeYear();
      yearOf = day.date;
    }
    // A day that does not follow the one before leaves a gap in its month
    // (and year) unless it is the first day of the period.
    const bool follows = previous && isNextDay(*previous, day.date, calendar);
    for (Tally* t : {&month, &year}) {
      if (t->days > 0 && !follows) t->broken = true;
      if (!day.precipitation) {
        t->broken = true;
        continue;
      }
      const double amount = static_cast<double>(*day.precipitation);
      t->total += amount;
      t->wetDays += *day.precipitation >= kWetDayThreshold ? 1.0 : 0.0;
      t->largest = std::max(t->largest, amount);
      ++t->days;
    }
    previous = day.date;
  }
  closeMonth();
  closeYear();
  return out;
}

}  // namespace kova::stats
