#pragma once

#include <array>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "records/realization.h"
#include "tools/stats/analysis/monthly_summary.h"
#include "tools/stats/analysis/sampling_errors.h"
#include "tools/stats/analysis/spells.h"  // meanSpellLengths, which init reports beside the calibration
#include "tools/stats/series/observed_series.h"

namespace kova::stats {

// Simulates the station with the given monthly statistics (written as the
// statistics file kova reads) and returns the generated days.
using StationSimulator = std::function<ObservedSeries(const MonthlySummary& statistics)>;

// The realization the calibration's simulations run on by default: the last
// of the PCG32 family, so that no ensemble member (realizations 1 to N), no
// validation run and no run without a realization draws its numbers.
inline constexpr Realization kCalibrationRealization{static_cast<std::int32_t>(kPcgRealizationCapacity),
                                                     StreamFamily::kPcg32};

// Parameters outside the statistics file that the loop adjusts with it (the
// fitted rainfall's amounts and spells, rainfall_calibration.h). The loop
// measures every simulation with `measure` (true: its targets are met; the
// loop converges only then), takes its steps with the statistics' gain,
// keeps the same iterates for the average and uses their mean when it
// averages. The simulator writes the companion's current parameters.
class CalibrationCompanion {
 public:
  virtual ~CalibrationCompanion() = default;
  virtual bool measure(const ObservedSeries& generated, const MonthlySummary& simulated) = 0;
  virtual void step(double gain) = 0;
  virtual void remember(int limit) = 0;  // the current parameters, the last `limit` kept
  virtual void useAverage() = 0;
  virtual std::vector<std::string> missed() const = 0;  // one line per target missed
};

struct CalibrationOptions {
  int maxIterations = 24;
  int fullSteps = 6;            // iterations with full steps before the half steps
  int averagedIterations = 12;  // half-step iterates averaged when not converged
  // Converged when every month's wet days and precipitation are within
  // this relative residual, PW/W within `probabilityTolerance` and the
  // temperature means and deviations within `temperatureTolerance` C.
  double relativeTolerance = 0.01;
  double probabilityTolerance = 0.005;
  double temperatureTolerance = 0.05;
  // The largest PW/W the statistics file is given: above it a month
  // cannot reach its observed wet days and persistence.
  float largestProbability = 0.995f;
  // When given, the convergence test of the averaged statistics also meets
  // a residual within the observed statistic's standard error (from the
  // record's yearly values): a record says no more of its climate than
  // that. The iterations still aim at the tolerances, since stopping
  // anywhere within the error would add a miss as large as the record's own
  // noise. Not owned; null leaves the test as it was.
  const StatisticErrors* observedErrors = nullptr;
  // Not owned; null: the statistics file alone.
  CalibrationCompanion* companion = nullptr;
};

// What the generated series has of a month, against the observations.
struct MonthResidual {
  int month = 0;
  double observedWetDays = 0, generatedWetDays = 0;
  double observedPrecipitation = 0, generatedPrecipitation = 0;
  double observedPWW = 0, generatedPWW = 0;
  double observedTMX = 0, generatedTMX = 0;
  double observedTMN = 0, generatedTMN = 0;
  bool calibrated = false;  // false: the observations leave it blank
};

// The largest residuals of one simulation of the statistics.
struct ResidualSummary {
  double wetDays = 0;        // largest relative residual of a month's wet days
  double precipitation = 0;  // of a month's precipitation
  double pww = 0;            // largest absolute PW/W residual
  double temperature = 0;    // largest absolute residual of TMX, TMN, SDMX, SDMN, C
  int wetDaysMonth = 0, precipitationMonth = 0, pwwMonth = 0, temperatureMonth = 0;
};

struct CalibrationResult {
  MonthlySummary statistics;            // the calibrated statistics
  std::vector<MonthResidual> before;    // the statistics taken straight from the observations
  std::vector<MonthResidual> after;     // the calibrated statistics
  std::vector<ResidualSummary> iterations;  // residuals of each simulation, the first uncalibrated
  // Converged: every residual within its tolerance, or (for averaged
  // statistics) within its tolerance or two standard errors of the
  // simulation, whichever is wider, PW/W of the months that cannot reach it
  // left aside.
  bool converged = false;
  // The residuals never came within the tolerances: the statistics are the
  // mean of the last iterates (which averages the simulations' sampling
  // noise out), and `final` holds the residuals of their simulation.
  bool averaged = false;
  ResidualSummary final;
  int firstWithinNoise = -1;  // the first iteration within the noise, if any
  // Residuals of the final statistics outside their tolerance (and the
  // simulation's noise) but within their observed standard error.
  int metWithinObservedError = 0;
  // Months whose PW/W would have to pass the largest probability, and what
  // the model gives them instead.
  std::vector<std::string> unreachable;
  // Not converged: one line per month and quantity outside its tolerance
  // and the simulation's noise, saying by how much.
  std::vector<std::string> notConverged;
};

// Adjusts the monthly statistics so that the simulated series gives back the
// observed monthly wet days, PW/W and precipitation, and the observed means
// and deviations of the daily maximum and minimum temperature. Every
// iteration simulates the current statistics with `simulate` (the same
// seeds each time), compares month by month and updates:
//   PW/W  by the ratio observed / generated,
//   PW/D  by the ratio of wet days, raised to the power 1 / (1 - generated
//         wet fraction), the sensitivity of the chain's wet fraction to PW/D,
//   DAYP  to the wet days of the chain of PW/D and PW/W,
//   PRCP  by the ratio of precipitation (the mean amount of a wet day
//         follows it), SDRF by the ratio of the wet-day amounts' deviations,
//   TMX, TMN by the difference of the means, SDMX, SDMN by the ratio of the
//         deviations.
// `progress` gets one line per iteration as it ends. Deterministic.
CalibrationResult calibrateStatistics(const MonthlySummary& observed, const MonthlySummary& initial,
                                      const StationSimulator& simulate, const CalibrationOptions& options,
                                      const std::function<void(int iteration, const ResidualSummary&)>& progress);

// Compares a generated series with the observed statistics month by month.
std::vector<MonthResidual> compareWithObserved(const MonthlySummary& observed, const MonthlySummary& generated);
ResidualSummary largestResiduals(const MonthlySummary& observed, const MonthlySummary& generated);

// The sampling errors of the observed monthly statistics the calibration
// matches, from the spread of their yearly values: each month-year with at
// least `minimumValues` precipitation values gives a wet-day fraction and a
// precipitation total (its daily mean times the month's length), and the
// standard error of their mean over the years is sd / sqrt(years). A short
// record's targets are uncertain by this much, whatever the calibration
// reaches.
struct MonthError {
  int years = 0;
  double wetFraction = 0, precipitation = 0;  // means over the years
  std::optional<double> wetFractionError, precipitationError;  // need two years
};
struct ObservedErrors {
  double years = 0;  // the record's span, first to last date, in years
  std::array<MonthError, 12> months;  // [month - 1]
};
ObservedErrors observedStandardErrors(const ObservedSeries& series, int minimumValues);

// The report's monthly table: observed, generated and the difference.
std::string formatResidualTable(const std::vector<MonthResidual>& months);

}  // namespace kova::stats
