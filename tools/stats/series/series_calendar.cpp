#include "tools/stats/series/series_calendar.h"

namespace kova::stats {

namespace {

bool isLeapYear(int year) { return daysInMonth(year, 2) == 29; }

}  // namespace

SeriesCalendar calendarOf(const ObservedSeries& series) {
  bool leapFebruaryEnd = false;
  const ObservedDay* previous = nullptr;
  for (const ObservedDay& day : series.days) {
    if (day.date.month == 2 && day.date.day == 29) return SeriesCalendar::kGregorian;
    if (previous != nullptr && isLeapYear(day.date.year) && previous->date == Date{day.date.year, 2, 28} &&
        day.date == Date{day.date.year, 3, 1})
      leapFebruaryEnd = true;
    previous = &day;
  }
  return leapFebruaryEnd ? SeriesCalendar::kNoLeapDays : SeriesCalendar::kGregorian;
}

bool isNextDay(const Date& previous, const Date& day, SeriesCalendar calendar) {
  Date next = nextDate(previous);
  if (calendar == SeriesCalendar::kNoLeapDays && next.month == 2 && next.day == 29) next = nextDate(next);
  return next == day;
}

int daysInMonthOf(int year, int month, SeriesCalendar calendar) {
  return calendar == SeriesCalendar::kNoLeapDays && month == 2 ? 28 : daysInMonth(year, month);
}

int daysInYearOf(int year, SeriesCalendar calendar) {
  return calendar == SeriesCalendar::kNoLeapDays || !isLeapYear(year) ? 365 : 366;
}

}  // namespace kova::stats
