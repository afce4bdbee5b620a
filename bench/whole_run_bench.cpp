// Whole runs of the Seattle example station as the program makes them:
// reading the inputs, the parameter preparation, the daily loop, the .DLY
// records, the year tables and the summary. Items are simulated days; the
// x_arithmetic counter is the best run's time per day against the best of
// the arithmetic-only loop (bench_station.h) over the same years.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "app/run_loop.h"
#include "bench/bench_station.h"

namespace kova::bench {
namespace {

void BM_WholeRun(benchmark::State& state) {
  const int years = static_cast<int>(state.range(0));
  const double arithmetic = arithmeticSecondsPerDay(years);
  WorkingDirectory dir(years);
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  // The program's console lines go to /dev/null meanwhile.
  std::fflush(stdout);
  const int console = ::dup(1);
  const int discard = ::open("/dev/null", O_WRONLY);
  ::dup2(discard, 1);
  double best = 1e30;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(runProgram());
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    best = std::min(best, elapsed.count());
  }
  std::fflush(stdout);
  ::dup2(console, 1);
  ::close(console);
  ::close(discard);
  std::filesystem::current_path(previous);
  const double days = static_cast<double>(simulatedDays(years));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(days));
  state.counters["x_arithmetic"] = best / days / arithmetic;
  state.SetLabel("items = simulated days");
}
BENCHMARK(BM_WholeRun)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kova::bench
