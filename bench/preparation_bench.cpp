// One run's preparation: reading the site, statistics and wind files, the
// parameter preparation with its rainfall calibration draws, and the seed
// preparation. Items are preparations; day_equivalents is how many days of
// the arithmetic-only loop one preparation costs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "bench/bench_station.h"

namespace kova::bench {
namespace {

void BM_RunPreparation(benchmark::State& state) {
  const double perDay = arithmeticSecondsPerDay(100);
  WorkingDirectory dir(10);
  auto prepared = std::make_unique<PreparedRun>();
  double seconds = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    prepareRun(dir, *prepared);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    seconds += elapsed.count();
    benchmark::DoNotOptimize(prepared->state.station);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.counters["day_equivalents"] = seconds / static_cast<double>(state.iterations()) / perDay;
  state.SetLabel("items = run preparations");
}
BENCHMARK(BM_RunPreparation)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kova::bench

BENCHMARK_MAIN();
