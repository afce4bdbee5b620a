// Simulated days per second of a whole 100-year run of the minimal example
// station: parameter preparation, daily generation, the .DLY records and the
// year tables, as the program does them.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/run_loop.h"
#include "textio/layout.h"

namespace {
namespace fs = std::filesystem;

fs::path prepareDirectory(int years) {
  fs::path dir = fs::temp_directory_path() / ("kova-bench-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const auto& entry : fs::directory_iterator(KOVA_EXAMPLES_DIR "/minimal"))
    fs::copy_file(entry.path(), dir / entry.path().filename());
  std::ofstream(dir / "KOVARUN.DAT", std::ios::binary) << "'BENCH' 1 1 1\r\n'END' 0 0 0\r\n";
  char params[64];
  std::snprintf(params, sizeof params, "%4d%4d%4d%4d%4d%4d%4d%4d", years, 1901, 1, 1, 0, 0, 0, 0);
  std::ofstream(dir / "SITE1.DAT", std::ios::binary)
      << "BENCHMARK STATION\r\n\r\n\r\n" << params << "\r\n"
      << "   45.00  -93.00    1.00  250.00   10.00    0.75    1.30    0.50\r\n";
  return dir;
}

void BM_HundredYearRun(benchmark::State& state) {
  const int years = 100;
  fs::path dir = prepareDirectory(years);
  fs::path previous = fs::current_path();
  fs::current_path(dir);
  for (auto _ : state) benchmark::DoNotOptimize(kova::runProgram());
  fs::current_path(previous);
  // 1901-2000 holds 25 leap years (1904 ... 2000).
  state.SetItemsProcessed(state.iterations() * (years * 365 + 25));
  state.SetLabel("items = simulated days");
  fs::remove_all(dir);
}
BENCHMARK(BM_HundredYearRun)->Unit(benchmark::kMillisecond);

// The F6.2 field of the daily record: the layout writer against printf of
// the same value, which it replaced.
void BM_RealFieldLayoutWriter(benchmark::State& state) {
  std::string out;
  float v = -12.345f;
  for (auto _ : state) {
    out.clear();
    kova::appendReal(out, v, 6, 2);
    benchmark::DoNotOptimize(out.data());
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

BENCHMARK_MAIN();
