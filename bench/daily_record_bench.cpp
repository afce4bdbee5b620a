// The daily record writer on the days of a simulated decade, written to
// /dev/null through the program's output file; and one real field against
// printf of the same value. Items are records (simulated days) or fields.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_station.h"
#include "reports/daily_record.h"
#include "textio/layout.h"
#include "textio/text_file.h"

namespace kova::bench {
namespace {

struct Day {
  SimulationClock clock;
  DailyWeather weather;
};

class CollectingSink final : public DaySink {
 public:
  void day(const SimulationClock& clock, const DailyWeather& weather) override { days.push_back({clock, weather}); }
  void monthEnded(int, int) override {}
  void yearEnded(int) override {}
  std::vector<Day> days;
};

void BM_DailyRecordWriter(benchmark::State& state) {
  WorkingDirectory dir(10);
  auto prepared = std::make_unique<PreparedRun>();
  prepareRun(dir, *prepared);
  CollectingSink sink;
  runDailyLoop(prepared->state, prepared->run, nullptr, sink);
  OutputFile out;
  out.open("/dev/null");
  const std::string runName(20, ' ');
  const RunClock clock{};
  const DailyTrailer trailer{&runName, &prepared->state.station, &clock};
  size_t k = 0;
  for (auto _ : state) {
    const Day& d = sink.days[k];
    writeDailyRecord(out, d.clock, d.weather, trailer, false);
    if (++k == sink.days.size()) k = 0;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.SetLabel("items = daily records");
}
BENCHMARK(BM_DailyRecordWriter);

// The F6.2 field of the daily record: the layout writer against printf of
// the same value, which it replaced.
void BM_RealFieldLayoutWriter(benchmark::State& state) {
  char field[8];
  float v = -12.345f;
  for (auto _ : state) {
    putReal(field, v, 6, 2);
    benchmark::DoNotOptimize(field);
    v += 0.01f;
  }
}
BENCHMARK(BM_RealFieldLayoutWriter);

void BM_RealFieldPrintf(benchmark::State& state) {
  char buf[32];
  float v = -12.345f;
  for (auto _ : state) {
    std::snprintf(buf, sizeof buf, "%6.2f", static_cast<double>(v));
    benchmark::DoNotOptimize(buf);
    v += 0.01f;
  }
}
BENCHMARK(BM_RealFieldPrintf);

}  // namespace
}  // namespace kova::bench
