#pragma once

#include "tools/stats/series/observed_series.h"

namespace kova::stats {

// The calendar a daily series keeps. kova run with leap years ignored
// writes 365-day years: 28 February is followed by 1 March. Such a series
// has no gaps there, and its years and Februaries are complete without a
// 29th.
enum class SeriesCalendar { kGregorian, kNoLeapDays };

// kNoLeapDays when the series holds no 29 February but does hold 28
// February and 1 March of some leap year; otherwise kGregorian.
SeriesCalendar calendarOf(const ObservedSeries& series);

// Whether `day` is the calendar day after `previous`.
bool isNextDay(const Date& previous, const Date& day, SeriesCalendar calendar);

int daysInMonthOf(int year, int month, SeriesCalendar calendar);
int daysInYearOf(int year, SeriesCalendar calendar);

}  // namespace kova::stats
