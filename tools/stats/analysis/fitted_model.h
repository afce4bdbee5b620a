#pragma once

#include <array>
#include <string>
#include <vector>

#include "records/station_model.h"
#include "tools/stats/analysis/monthly_summary.h"
#include "tools/stats/series/observed_series.h"

namespace kova::stats {

// The station model file (inputs/station_model_file.h) fitted to an
// observed series, with its evidence: how many days each month's moments
// rest on, their standard errors, and what was smoothed or repaired.
//
// Per month and wet state (wet from 0.1 mm), the means and standard
// deviations of Tmax, Tmin and (when observed) radiation; the deviations
// are taken around the day's interpolated mean, as the generator draws
// around it. Below kLongRecordYears of record every monthly row is replaced
// by its mean and first kHarmonics annual harmonics (least squares on the
// twelve months), since a few years' months scatter by more than the
// climate differs from month to month. Then the standardized residuals'
// lag-0 and lag-1 correlations by season (a pair of days counts for the
// season of its later day). Without observed radiation, its correlations
// are those the generic model implies, so that it keeps its own behaviour.
struct StationModelFit {
  StationModel model;
  std::array<int, 12> wetDays{}, dryDays{};  // days with both temperatures
  // Standard errors of the monthly means before smoothing: SD / sqrt(n).
  std::array<double, 12> tmaxWetMeanError{}, tmaxDryMeanError{}, tminWetMeanError{}, tminDryMeanError{};
  double years = 0;  // the record's length
  bool smoothed = false;
  std::vector<std::string> notes;  // what was smoothed, filled, repaired
};

inline constexpr double kLongRecordYears = 10.0;
inline constexpr int kHarmonics = 2;

// Throws Stop when the series has too few days with both temperatures.
StationModelFit fitStationModel(const ObservedSeries& series);

// The file's text: the header, comments with the evidence, the entries.
std::string formatStationModelFile(const StationModelFit& fit, const std::string& stationName);

// The calibration adjusts TMX, TMN, SDMX and SDMN of the statistics file;
// under a fitted model the daily draws take the model's moments instead, so
// the adjustment is carried over to them: each month's wet and dry means
// are shifted by the calibrated mean less the observed one, and the wet and
// dry deviations scaled by the calibrated deviation over the observed one.
StationModel calibratedModel(const StationModel& fitted, const MonthlySummary& observed,
                             const MonthlySummary& calibrated);
// The statistics with the observed temperatures, for the statistics file
// that goes beside a calibrated model (the model carries the calibration).
MonthlySummary withObservedTemperatures(MonthlySummary statistics, const MonthlySummary& observed);

// The mean and first `harmonics` harmonics of twelve monthly values.
std::array<double, 12> harmonicSmooth(const std::array<double, 12>& values, int harmonics);

// The lag-0 and lag-1 correlations of the generic autoregression (the
// stationary solution of M0 = A M0 A' + B B', and M1 = A M0).
ResidualCorrelations genericCorrelations();

}  // namespace kova::stats
