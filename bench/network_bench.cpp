// A network's stations day by day against the same stations run one after
// another independently: the cost of the latent field and of advancing
// the stations a year at a time. Items are station-days; no output.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "bench/bench_station.h"
#include "generator/network_simulation.h"

namespace kova::bench {
namespace {

constexpr int kYears = 20;

// The Seattle station `stations` times, each on its own PCG32 realization
// as a network station is.
std::vector<std::unique_ptr<PreparedRun>> preparedStations(const WorkingDirectory& dir, int stations) {
  PreparedRun prepared;
  prepareRun(dir, prepared);
  std::vector<std::unique_ptr<PreparedRun>> runs;
  for (int k = 0; k < stations; ++k) {
    auto run = std::make_unique<PreparedRun>(prepared);
    prepareStreams(run->state.streams, run->state.rainNormal, run->state.residualNormal, 0,
                   Realization{k + 1, StreamFamily::kPcg32});
    runs.push_back(std::move(run));
  }
  return runs;
}

// Stations on a line 10 km apart, correlations exp(-d / 100 km).
NetworkDescription lineNetwork(int stations) {
  NetworkDescription network;
  network.stations.resize(static_cast<size_t>(stations));
  CorrelationMatrix m = CorrelationMatrix::identity(stations);
  for (int i = 0; i < stations; ++i)
    for (int j = 0; j < stations; ++j)
      if (i != j) m.at(i, j) = std::exp(-10.0 * std::abs(i - j) / 100.0);
  for (auto& variable : network.months)
    for (auto& month : variable) month.matrix = m;
  return network;
}

void BM_IndependentStations(benchmark::State& state) {
  const int stations = static_cast<int>(state.range(0));
  WorkingDirectory dir(kYears);
  const auto prepared = preparedStations(dir, stations);
  std::vector<std::unique_ptr<ModelState>> models;
  for (int k = 0; k < stations; ++k) models.push_back(std::make_unique<ModelState>());
  for (auto _ : state) {
    state.PauseTiming();
    for (int k = 0; k < stations; ++k) *models[static_cast<size_t>(k)] = prepared[static_cast<size_t>(k)]->state;
    std::vector<ArithmeticSink> sinks(static_cast<size_t>(stations));
    state.ResumeTiming();
    for (int k = 0; k < stations; ++k)
      runDailyLoop(*models[static_cast<size_t>(k)], prepared[static_cast<size_t>(k)]->run, nullptr,
                   sinks[static_cast<size_t>(k)]);
    benchmark::DoNotOptimize(sinks.back().accumulators);
  }
  state.SetItemsProcessed(state.iterations() * stations * simulatedDays(kYears));
  state.SetLabel("items = station-days");
}
BENCHMARK(BM_IndependentStations)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_NetworkStations(benchmark::State& state) {
  const int stations = static_cast<int>(state.range(0));
  WorkingDirectory dir(kYears);
  const auto prepared = preparedStations(dir, stations);
  const NetworkDescription network = lineNetwork(stations);
  std::vector<std::unique_ptr<ModelState>> models;
  for (int k = 0; k < stations; ++k) models.push_back(std::make_unique<ModelState>());
  for (auto _ : state) {
    state.PauseTiming();
    for (int k = 0; k < stations; ++k) *models[static_cast<size_t>(k)] = prepared[static_cast<size_t>(k)]->state;
    std::vector<ArithmeticSink> sinks(static_cast<size_t>(stations));
    std::vector<NetworkStation> members;
    for (int k = 0; k < stations; ++k)
      members.push_back({models[static_cast<size_t>(k)].get(), &prepared[static_cast<size_t>(k)]->run,
                         &sinks[static_cast<size_t>(k)]});
    NetworkField field(network, Realization{});
    state.ResumeTiming();
    runNetwork(field, members);
    benchmark::DoNotOptimize(sinks.back().accumulators);
  }
  state.SetItemsProcessed(state.iterations() * stations * simulatedDays(kYears));
  state.SetLabel("items = station-days");
}
BENCHMARK(BM_NetworkStations)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kova::bench
