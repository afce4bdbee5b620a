// The daily loop alone, with no output: the arithmetic a run cannot do
// without. Items are simulated days.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/bench_station.h"

namespace kova::bench {
namespace {

void BM_ArithmeticDailyLoop(benchmark::State& state) {
  const int years = static_cast<int>(state.range(0));
  WorkingDirectory dir(years);
  auto prepared = std::make_unique<PreparedRun>();
  prepareRun(dir, *prepared);
  auto model = std::make_unique<ModelState>();
  for (auto _ : state) {
    state.PauseTiming();
    *model = prepared->state;
    ArithmeticSink sink;
    state.ResumeTiming();
    runDailyLoop(*model, prepared->run, nullptr, sink);
    benchmark::DoNotOptimize(sink.accumulators);
  }
  state.SetItemsProcessed(state.iterations() * simulatedDays(years));
  state.SetLabel("items = simulated days");
}
BENCHMARK(BM_ArithmeticDailyLoop)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kova::bench
