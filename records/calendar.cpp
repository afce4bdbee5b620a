#include "records/calendar.h"

namespace kova {

int leapFreeOf(int year, int ignoreLeapYears) {
  bool leap = (year % 100 == 0) ? (year % 400 == 0) : (year % 4 == 0);
  if (!leap) return 1;
  return ignoreLeapYears > 0 ? 1 : 0;
}

int dayOfYearOf(int month, int dayOfMonth, int leapFree) {
  int day = kMonthStart(month) + dayOfMonth;
  return month > 2 ? day - leapFree : day;
}

int dayOfMonthOf(int dayOfYear, int month, int leapFree) {
  int day = dayOfYear - kMonthStart(month);
  return month > 2 ? day + leapFree : day;
}

int monthOfDay(int dayOfYear, int startMonth, int leapFree) {
  if (dayOfYear <= kMonthStart(2)) return 1;
  if (startMonth < 1) startMonth = 1;
  for (int m = startMonth; m <= 12; ++m) {
    if (dayOfYear <= kMonthStart(m + 1) - leapFree) return m;
  }
  return 1;
}

float interpolateMonthly(const MonthlyValues& values, int month, int dayOfYear, int leapFree) {
  float next = month == 12 ? values[1] : values[month + 1];
  int len = month == 2 ? kMonthStart(3) - leapFree - kMonthStart(2) : kMonthStart(month + 1) - kMonthStart(month);
  float frac = static_cast<float>(dayOfYear - kMonthStart(month)) / static_cast<float>(len);
  float diff = next - values[month];
  return values[month] + diff * frac;
}

float heatUnits(int firstDay, int lastDay, float base, const MonthlyValues& values, int leapFree) {
  int month = 1;
  float sum = 0.0f;
  for (int d = firstDay; d <= lastDay; ++d) {
    month = monthOfDay(d, month, leapFree);
    float t = interpolateMonthly(values, month, d, leapFree) - base;
    if (t > 0.0f) sum = sum + t;
  }
  return sum;
}

DigitSplit splitLastDigit(int value) {
  int tens = static_cast<int>(static_cast<float>(value) * 0.1f);
  return {tens, value - 10 * tens};
}

}  // namespace kova
