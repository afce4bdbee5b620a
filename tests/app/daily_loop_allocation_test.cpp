// The daily loop runs once per simulated day for thousands of stations: once
// its buffers have grown, a whole run must not touch the heap.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "app/day_reports.h"
#include "generator/daily_loop.h"
#include "generator/parameter_preparation.h"
#include "inputs/monthly_statistics.h"
#include "inputs/wind_file.h"
#include "support/run_directory.h"
#include "support/station_files.h"
#include "textio/text_file.h"

namespace {
std::atomic<bool> countingAllocations{false};
std::atomic<long> allocations{0};
}  // namespace

// Counting replacements of the global allocation functions.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
// Every form that pairs with the replaced deletes is replaced too: a
// sanitizer's own nothrow or array new freed here would be a mismatch.
namespace {
void* countedAllocation(std::size_t size) noexcept {
  if (countingAllocations.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}
}  // namespace
void* operator new(std::size_t size) {
  if (void* p = countedAllocation(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = countedAllocation(size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return countedAllocation(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return countedAllocation(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace kova::testing {
namespace {

TEST(DailyLoop, AllocatesNothingOnceItsBuffersHaveGrown) {
  RunDirectory dir("allocations");
  writeStation(dir, {});
  ModelState state;
  StationParameters& station = state.station;
  InputFile statistics((dir.path() / "STATS1.DAT").string());
  readMonthlyStatistics(statistics, station);
  station.latitude = 45.0f;
  station.longitude = -93.0f;
  station.alphaAdjustment = 1.0f;
  OutputFile summary, daily, errors;
  summary.open((dir.path() / "R.OUT").string());
  daily.open((dir.path() / "R.DLY").string());
  errors.open((dir.path() / "R.ERR").string());
  RunBanner banner;
  std::string runName = "                   R";
  state.streams.seedStreams();
  prepareParameters(station, 0, 1, state.streams, state.rainNormal);
  InputFile wind;
  openWindFile(wind, (dir.path() / "WIND1.DAT").string());
  readWindSpeeds(wind, station);
  readWindDirections(wind, station);

  // Six years starting on 1 January: every kind of record, the trailer, the
  // year tables and a banner, and more days than one batch of the daily
  // records, so that the first loop hands records over to the background.
  RunParameters run;
  run.years = 6;
  run.beginYear = 1990;
  run.beginMonth = 1;
  run.beginDay = 1;
  prepareStreams(state.streams, state.rainNormal, state.residualNormal, 0);
  Accumulators accumulators;
  DayReports reports(accumulators, daily, summary, banner, runName, station);
  runDailyLoop(state, run, nullptr, reports);
  reports.finish();  // the records made in the background are made by now

  allocations = 0;
  countingAllocations = true;
  accumulators.reset();
  runDailyLoop(state, run, nullptr, reports);
  reports.finish();
  countingAllocations = false;
  EXPECT_EQ(allocations.load(), 0);
  EXPECT_EQ(state.clock.yearNumber, 6);
}

}  // namespace
}  // namespace kova::testing
