#pragma once

#include <string>

#include "generator/random_streams.h"
#include "generator/temperature_radiation.h"
#include "records/day_state.h"
#include "records/run_parameters.h"
#include "records/station_parameters.h"
#include "reports/accumulators.h"
#include "reports/run_banner.h"

namespace kova {

class InputFile;
class OutputFile;

// The process-wide model state of a run; every run resets it.
struct ModelState {
  StationParameters station;
  RandomStreams streams;
  NormalSource rainNormal{RandomStreams::kRainAmountSlot};
  NormalSource residualNormal{RandomStreams::kResidualSlot};
  SimulationClock clock;
  DailyWeather weather;
  DayParameters day;
  ResidualProcess residuals;
  Accumulators accumulators;
};

// What the daily loop writes to and reads from.
struct DailyLoopFiles {
  OutputFile& summary;
  OutputFile& daily;
  OutputFile& errors;
  InputFile* measured;  // the daily weather file while inputVariablesCode > 0
};

// Simulates every day of every year of the run, from the start date, writing
// daily records and year tables. `inputVariablesCode` drops to 0 when the
// measured file ends. On return clock.yearNumber holds run.years.
void runDailyLoop(ModelState& state, const RunParameters& run, int& inputVariablesCode, const RunBanner& banner,
                  const std::string& runName, DailyLoopFiles files);

// The carried weather of a run's first day: the surface temperature starts at
// the beginning month's mean, and the first radiation draw uses the
// mid-December maximum radiation and day length.
void startRunWeather(const StationParameters& station, int beginMonth, DailyWeather& weather);

// Restores the saved seeds and clears the statistics and carry-over state.
void resetRunState(ModelState& state);

// The interpolation month g and weight w (0..30) of day d through its
// shifted day d + 15; `searchMonth` carries the month search from day to day.
struct InterpolationWeight {
  int month;       // g
  int other;       // g - 1, December for January
  int weight;      // w: the day's value is (X[g] w + X[other] (30 - w)) / 30
};
InterpolationWeight interpolationWeightOf(int dayOfYear, int lastDayOfYear, int leapFree, int& searchMonth);

// Fills DayParameters from the two months of `weight`; the wet probability is
// the one after a day of `previousDay`'s state.
void interpolateDayParameters(const StationParameters& station, const InterpolationWeight& weight,
                              WetState previousDay, DayParameters& day);

}  // namespace kova
