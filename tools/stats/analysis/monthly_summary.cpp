#include "tools/stats/analysis/monthly_summary.h"

#include <algorithm>
#include <cmath>

#include "reports/sample_statistics.h"
#include "tools/stats/series/series_calendar.h"

namespace kova::stats {

bool MonthlyField::any() const {
  for (const auto& v : values_.values)
    if (v) return true;
  return false;
}

const char* monthName(int month) {
  static const char* const kNames[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                       "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  return kNames[month - 1];
}

namespace {

// Sums of powers of the values of one month over all years. They are kept in
// double: these are statistics of observations, not part of the generator's
// single-precision arithmetic, and a few thousand squared and cubed amounts
// lose digits in float. Results are converted to float once, at the end.
struct Moments {
  long n = 0;
  double s = 0.0, q = 0.0, c = 0.0;
  void add(float value) {
    double x = static_cast<double>(value);
    ++n;
    s += x;
    q += x * x;
    c += x * x * x;
  }
  double mean() const { return s / static_cast<double>(n); }
  // The formulas of kova's summary table, in double.
  double standardDeviation() const {
    double sd = 0.0;
    kova::standardDeviation(s, q, static_cast<double>(n), sd);
    return sd;
  }
  double skew() const { return skewCoefficient(static_cast<double>(n), s, q, c, standardDeviation()); }
};

struct MonthAccumulator {
  Moments tmax, tmin, precipitation, wetAmounts, radiation, humidity, dewPoint, wind;
  long wetDays = 0;
  long fromDry = 0, dryToWet = 0, fromWet = 0, wetToWet = 0;
  std::array<long, kDirectionClasses> directions{};
  long directionCount = 0;
  int monthYears = 0;     // (year, month) pairs with at least one dated day
  int calendarDays = 0;   // calendar days of those month-years
};

int directionClass(float degrees) {
  // Class 1 spans 348.75 to 11.25 degrees.
  int k = static_cast<int>(std::floor((degrees + 11.25f) / 22.5f));
  return k % kDirectionClasses + 1;
}

float toFloat(double value) { return static_cast<float>(value); }

class Summarizer {
 public:
  Summarizer(MonthlySummary& out, const SummaryOptions& options) : out_(out), minimum_(options.minimumValues) {}

  // A month's value from `n` values, or a warning naming the month.
  bool enough(int month, long n, long needed, const char* what, const char* fields) {
    if (n >= needed && n > 0) return true;
    out_.warnings.push_back(std::string(monthName(month)) + ": " + std::to_string(n) + " " + what + " (fewer than " +
                            std::to_string(needed) + "), " + fields + " left blank");
    return false;
  }
  long minimum() const { return minimum_; }

 private:
  MonthlySummary& out_;
  long minimum_;
};

}  // namespace

MonthlySummary summarizeMonthly(const ObservedSeries& series, const SummaryOptions& options) {
  MonthlySummary out;
  OneBased<MonthAccumulator, 12> months;
  auto at = [&](int month) -> MonthAccumulator& { return months[month]; };

  // In a series without leap days 1 March follows 28 February.
  const SeriesCalendar calendar = calendarOf(series);
  const ObservedDay* previous = nullptr;
  for (const ObservedDay& day : series.days) {
    MonthAccumulator& acc = at(day.date.month);
    if (previous == nullptr || previous->date.year != day.date.year || previous->date.month != day.date.month) {
      ++acc.monthYears;
      acc.calendarDays += daysInMonth(day.date.year, day.date.month);
    }
    if (day.tmax) acc.tmax.add(*day.tmax);
    if (day.tmin) acc.tmin.add(*day.tmin);
    if (day.precipitation) {
      acc.precipitation.add(*day.precipitation);
      bool wet = *day.precipitation >= kWetDayThreshold;
      if (wet) {
        ++acc.wetDays;
        acc.wetAmounts.add(*day.precipitation);
      }
      // A transition needs yesterday's amount; it belongs to today's month.
      if (previous != nullptr && previous->precipitation && isNextDay(previous->date, day.date, calendar)) {
        if (*previous->precipitation >= kWetDayThreshold) {
          ++acc.fromWet;
          acc.wetToWet += wet ? 1 : 0;
        } else {
          ++acc.fromDry;
          acc.dryToWet += wet ? 1 : 0;
        }
      }
    }
    if (day.radiation) acc.radiation.add(*day.radiation);
    if (day.humidity) acc.humidity.add(*day.humidity);
    if (day.dewPoint) acc.dewPoint.add(*day.dewPoint);
    if (day.windSpeed) acc.wind.add(*day.windSpeed);
    if (day.windDirection) {
      ++acc.directions[static_cast<size_t>(directionClass(*day.windDirection) - 1)];
      ++acc.directionCount;
    }
    previous = &day;
  }

  out.first = series.days.front().date;
  out.last = series.days.back().date;
  out.daysUsed = static_cast<int>(series.days.size());

  const bool anyWind = std::any_of(series.days.begin(), series.days.end(),
                                   [](const ObservedDay& d) { return d.windSpeed.has_value(); });
  Summarizer check(out, options);
  const long minimum = check.minimum();
  for (int m = 1; m <= 12; ++m) {
    const MonthAccumulator& acc = at(m);
    out.counts[m] = {acc.calendarDays,     acc.tmax.n,     acc.tmin.n,     acc.precipitation.n,
                     acc.wetAmounts.n,     acc.fromDry + acc.fromWet,      acc.radiation.n,
                     acc.humidity.n,       acc.dewPoint.n, acc.wind.n,     acc.directionCount};
    if (acc.monthYears == 0) {
      out.warnings.push_back(std::string(monthName(m)) + ": no day in the series, every field left blank");
      continue;
    }
    if (check.enough(m, acc.tmax.n, minimum, "maximum temperatures", "TMX and SDMX")) {
      out.TMX[m] = toFloat(acc.tmax.mean());
      out.SDMX[m] = toFloat(acc.tmax.standardDeviation());
    }
    if (check.enough(m, acc.tmin.n, minimum, "minimum temperatures", "TMN and SDMN")) {
      out.TMN[m] = toFloat(acc.tmin.mean());
      out.SDMN[m] = toFloat(acc.tmin.standardDeviation());
    }
    // Missing days are taken to be like the month's other days: totals are
    // the daily mean times the mean length of the month.
    const double monthLength = static_cast<double>(acc.calendarDays) / static_cast<double>(acc.monthYears);
    if (check.enough(m, acc.precipitation.n, minimum, "precipitation values", "PRCP and DAYP")) {
      out.PRCP[m] = toFloat(acc.precipitation.mean() * monthLength);
      out.DAYP[m] =
          toFloat(static_cast<double>(acc.wetDays) / static_cast<double>(acc.precipitation.n) * monthLength);
    }
    // The skew needs three wet days and a spread.
    if (check.enough(m, acc.wetAmounts.n, 3, "wet days", "SDRF and SKRF")) {
      double sd = acc.wetAmounts.standardDeviation();
      if (sd > 0.0) {
        out.SDRF[m] = toFloat(sd);
        out.SKRF[m] = toFloat(acc.wetAmounts.skew());
      } else {
        out.warnings.push_back(std::string(monthName(m)) + ": all wet days have the same amount, SDRF and SKRF left blank");
      }
    }
    if (check.enough(m, acc.fromDry + acc.fromWet, minimum, "day-to-day transitions", "PW/D and PW/W")) {
      if (check.enough(m, acc.fromDry, 1, "days after a dry day", "PW/D"))
        out.PWD[m] = toFloat(static_cast<double>(acc.dryToWet) / static_cast<double>(acc.fromDry));
      if (check.enough(m, acc.fromWet, 1, "days after a wet day", "PW/W"))
        out.PWW[m] = toFloat(static_cast<double>(acc.wetToWet) / static_cast<double>(acc.fromWet));
    }
    if (series.hasRadiation && check.enough(m, acc.radiation.n, minimum, "radiation values", "RAD"))
      out.RAD[m] = toFloat(acc.radiation.mean());
    if (series.hasHumidity && check.enough(m, acc.humidity.n, minimum, "humidity values", "humidity"))
      out.humidity[m] = toFloat(acc.humidity.mean());
    if (series.hasDewPoint && check.enough(m, acc.dewPoint.n, minimum, "dew points", "dew point"))
      out.dewPoint[m] = toFloat(acc.dewPoint.mean());
    // A series without any wind speed gets one warning from the callers
    // that fill in a default, not one per month.
    if (anyWind && check.enough(m, acc.wind.n, minimum, "wind speeds", "WSPD"))
      out.WSPD[m] = toFloat(acc.wind.mean());
    if (series.hasWindDirection &&
        check.enough(m, acc.directionCount, minimum, "wind directions", "direction frequencies")) {
      for (int k = 0; k < kDirectionClasses; ++k)
        out.direction[static_cast<size_t>(k)][m] =
            toFloat(100.0 * static_cast<double>(acc.directions[static_cast<size_t>(k)]) /
                    static_cast<double>(acc.directionCount));
    }
  }
  return out;
}

}  // namespace kova::stats
