#pragma once

#include <memory>

#include "generator/network_field.h"
#include "generator/random_streams.h"
#include "generator/temperature_radiation.h"
#include "records/day_state.h"
#include "records/measured_day.h"
#include "records/run_parameters.h"
#include "records/station_parameters.h"

namespace kova {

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
};

// Where the daily loop's days go: each finished day, then the end of its
// month and of its year when the next day starts a new one. Called once per
// day (and per month and year), never per value.
class DaySink {
 public:
  virtual void day(const SimulationClock& clock, const DailyWeather& weather) = 0;
  // `days` of `month` were simulated this year.
  virtual void monthEnded(int month, int days) = 0;
  virtual void yearEnded(int year) = 0;

 protected:
  ~DaySink() = default;
};

// Where the measured days come from while a run takes variables from the
// measured daily weather file.
class MeasuredDaySource {
 public:
  // The record of the simulated day `clock` names; false once the file has
  // ended (or a record cannot be read): every later day is then generated,
  // and the source is not asked again.
  virtual bool next(const SimulationClock& clock, MeasuredDay& day) = 0;

 protected:
  ~MeasuredDaySource() = default;
};

// Where a network station's shared draws come from (generator/network_field.h):
// the draws of the day `clock` names, asked once per generated day.
class SharedDrawSource {
 public:
  virtual const SharedDraws& today(const SimulationClock& clock) = 0;

 protected:
  ~SharedDrawSource() = default;
};

// Simulates every day of every year of the run, from the start date, and
// hands the days to `sink`. With a `measured` source the days take its
// values, gaps filled by drawing. On return clock.yearNumber holds run.years.
void runDailyLoop(ModelState& state, const RunParameters& run, MeasuredDaySource* measured, DaySink& sink);

class DailySimulation;
// The daily loop a year at a time, so that the stations of a network
// advance together with their state kept apart: construction resets the
// run state (resetRunState) and sets the start position, each nextYear
// simulates one year. runDailyLoop is this until nextYear says false.
// With `shared`, each generated day takes the network's draws for its
// wet/dry decision, amount and residual deviates.
// REQUIRES: the arguments outlive this; no `measured` source with `shared`.
class StationDays {
 public:
  StationDays(ModelState& state, const RunParameters& run, MeasuredDaySource* measured, DaySink& sink,
              SharedDrawSource* shared = nullptr);
  ~StationDays();
  StationDays(const StationDays&) = delete;
  StationDays& operator=(const StationDays&) = delete;
  // false, with clock.yearNumber = run.years, once every year is done.
  bool nextYear();

 private:
  std::unique_ptr<DailySimulation> simulation_;
};

// The carried weather of a run's first day: the surface temperature starts at
// the beginning month's mean, and the first radiation draw uses the
// mid-December maximum radiation and day length.
void startRunWeather(const StationParameters& station, int beginMonth, DailyWeather& weather);

// Restores the saved seeds and clears the carry-over state.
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
