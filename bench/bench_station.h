#pragma once

#include <filesystem>
#include <vector>

#include "generator/daily_loop.h"
#include "reports/accumulators.h"

namespace kova::bench {

// Every benchmark runs the Seattle example station, starting 2012-01-01.
inline constexpr int kBeginYear = 2012;

// Days from 1 January kBeginYear over `years` years, leap days included.
int simulatedDays(int years);

// A copy of the Seattle example working directory in the temporary
// directory, its site file set to `years` years; removed by the destructor.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(int years);
  ~WorkingDirectory();
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// One run's inputs read and prepared as kova prepares them (without the
// reports): the state the daily loop starts from.
struct PreparedRun {
  ModelState state;
  RunParameters run;
};
void prepareRun(const WorkingDirectory& dir, PreparedRun& prepared);

// The daily loop's end without output: the days are accumulated, months and
// years closed, nothing is formatted or written.
class ArithmeticSink final : public DaySink {
 public:
  void day(const SimulationClock& clock, const DailyWeather& weather) override {
    accumulateDay(accumulators, weather, clock.month);
  }
  void monthEnded(int month, int days) override { closeMonth(accumulators, month, days); }
  void yearEnded(int) override { closeYearWithoutTable(accumulators); }
  Accumulators accumulators;
};

// Seconds per simulated day of the arithmetic-only loop over `years` years
// (the best of several repetitions), measured once per process and year count.
double arithmeticSecondsPerDay(int years);

}  // namespace kova::bench
