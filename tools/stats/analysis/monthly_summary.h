#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "records/one_based.h"
#include "tools/stats/series/observed_series.h"

namespace kova::stats {

// Twelve monthly values, January first, reached by month 1..12. An empty
// month had too few values to give one.
class MonthlyField {
 public:
  std::optional<float>& operator[](int month) { return values_[month]; }
  const std::optional<float>& operator[](int month) const { return values_[month]; }
  bool any() const;

 private:
  OneBased<std::optional<float>, 12> values_{};
};

inline constexpr int kDirectionClasses = 16;

// The monthly climate of a series, in the terms of the monthly statistics
// and wind files. A wet day has at least 0.1 mm, as in the generator.
struct MonthlySummary {
  MonthlyField TMX, TMN;    // mean daily maximum and minimum, degrees Celsius
  MonthlyField SDMX, SDMN;  // standard deviations of the daily values, all years pooled
  MonthlyField PRCP;        // mean monthly total, mm
  MonthlyField SDRF, SKRF;  // standard deviation and skew of wet-day amounts
  MonthlyField PWD, PWW;    // P(wet | dry yesterday), P(wet | wet yesterday)
  MonthlyField DAYP;        // mean number of wet days
  MonthlyField RAD;         // mean daily radiation
  MonthlyField humidity;    // mean relative humidity, fraction
  MonthlyField dewPoint;    // mean dew point, degrees Celsius
  MonthlyField WSPD;        // mean wind speed, m/s
  // Direction frequencies in percent of the month's days with a direction,
  // class 1 centred on north, then clockwise in steps of 22.5 degrees.
  std::array<MonthlyField, kDirectionClasses> direction;

  // How many observed values each month's figures come from, all years
  // pooled: means, deviations and fractions are over these, and a day
  // without the value is left out, never counted as zero.
  struct ObservedCounts {
    long calendarDays = 0;  // days of the month-years the series reaches
    long tmax = 0, tmin = 0;  // TMX and SDMX; TMN and SDMN
    long precipitation = 0;   // PRCP and DAYP
    long wetDays = 0;         // SDRF and SKRF
    long transitions = 0;     // PW/D and PW/W: pairs of consecutive days with both amounts
    long radiation = 0, humidity = 0, dewPoint = 0, wind = 0, directions = 0;
  };
  OneBased<ObservedCounts, 12> counts{};

  Date first, last;      // first and last dated day
  int daysUsed = 0;      // dated days
  std::vector<std::string> warnings;  // one per month and quantity left blank
};

struct SummaryOptions {
  // Fewest values a month needs for a quantity; fewer leave it blank.
  int minimumValues = 10;
};

inline constexpr float kWetDayThreshold = 0.1f;

// REQUIRES: series.days is not empty (the readers guarantee it).
MonthlySummary summarizeMonthly(const ObservedSeries& series, const SummaryOptions& options = {});

const char* monthName(int month);  // "JAN" .. "DEC"

}  // namespace kova::stats
