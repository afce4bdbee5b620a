#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "tools/stats/analysis/spells.h"
#include "tools/stats/series/observed_series.h"

namespace kova::stats {

// The temperature and variability checks of a generated series against an
// observed one, like for like: both series are measured the same way, and
// every year-to-year quantity of the generated series is also measured on
// blocks of the observed record's length, so that the observed value can be
// placed among what the model gives in as many years (its block
// percentile). A wet day has at least 0.1 mm; anomalies are departures
// from the series' own mean of the calendar month.
struct TemperatureStatistics {
  // By season (spells.h: DJF, MAM, JJA, SON) and the year.
  std::array<std::optional<double>, kPeriods> tmaxWet, tmaxDry, tminWet, tminDry;
  std::array<std::optional<double>, kPeriods> tmaxLag1, tminLag1, tmaxTminCorrelation;
  // One value per complete year (every day with precipitation and both temperatures).
  std::vector<double> annualTmax, annualTmin, annualPrecipitation;
  std::vector<double> frostDays, hotDays, heatSpells;   // Tmin < 0 C; Tmax >= 30 C; runs of 3+ hot days
  std::vector<std::array<double, 12>> monthlyTmax, monthlyTmin, monthlyPrecipitation;  // of the complete years
  std::vector<int> longestDrySpell, longestWetSpell;  // in each complete year
};

TemperatureStatistics measureTemperatures(const ObservedSeries& series);

// One row: the observed value, the generated one over the whole series, and
// where the observed value falls among the generated blocks.
struct VariabilityRow {
  std::string quantity;
  std::string period;
  std::optional<double> observed, generated;
  std::optional<double> blockPercentile;  // % of generated blocks below the observed value
  int blocks = 0;
  // A count with a target: the standard error of the observed mean over the
  // years, and the relative tolerance the generated value is held to.
  std::optional<double> standardError, tolerance;
};

// "met (10%)" within the row's tolerance, "met within se" outside it but
// within the observed standard error, "not met", or "" for a row without
// a target or a value.
std::string targetVerdict(const VariabilityRow& row);

struct TemperatureComparison {
  int observedYears = 0, generatedYears = 0;
  std::vector<VariabilityRow> rows;
};

TemperatureComparison compareTemperatures(const ObservedSeries& observed, const ObservedSeries& generated);

// The report's section, and its CSV rows (table "temperature"; the
// statistic column holds the block percentile).
std::string formatTemperatureReport(const TemperatureComparison& comparison);
std::string formatTemperatureCsvRows(const TemperatureComparison& comparison);

// The standard deviation (n - 1) of values; empty below two.
std::optional<double> sampleStandardDeviation(const std::vector<double>& values);

}  // namespace kova::stats
