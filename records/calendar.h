#pragma once

#include "records/monthly_values.h"
#include "records/one_based.h"

namespace kova {

// The generator's calendar: month starts fixed by a 366-day year, with a
// per-year count `leapFree`, the days the year lacks of 366 (1 for a 365-day
// year, whose 29 February is removed; 0 otherwise). For months after
// February a day of year is `leapFree` smaller than its place in the 366-day
// table.

// Days before month m (1..13) in a 366-day year; entry 13 is the year length.
inline constexpr OneBased<int, 13> kMonthStarts{{0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366}};
// Days of month m (1..12); February is listed with 29 days.
inline constexpr OneBased<int, 12> kMonthLengths{{31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

constexpr int kMonthStart(int month) { return kMonthStarts[month]; }
constexpr int kMonthLength(int month) { return kMonthLengths[month]; }

// 1 when `year` is treated as 365 days long: not a leap year, or leap years
// ignored (ignoreLeapYears > 0).
int leapFreeOf(int year, int ignoreLeapYears);

// REQUIRES: 1 <= month <= 12.
int dayOfYearOf(int month, int dayOfMonth, int leapFree);
int dayOfMonthOf(int dayOfYear, int month, int leapFree);

// The month of `dayOfYear`, searching forward from `startMonth` (never back
// before it); 1 for a day beyond the year's end or a start month above 12.
int monthOfDay(int dayOfYear, int startMonth, int leapFree);

// Linear interpolation of a monthly value to a day of `month` (1..12),
// reaching the next month's value on the month's last day.
float interpolateMonthly(const MonthlyValues& values, int month, int dayOfYear, int leapFree);

// Sum over days first..last of the part of the interpolated value above base.
float heatUnits(int firstDay, int lastDay, float base, const MonthlyValues& values, int leapFree);

struct DigitSplit {
  int rest;   // the value without its last digit
  int digit;  // the last digit
};
DigitSplit splitLastDigit(int value);

}  // namespace kova
