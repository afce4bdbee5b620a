#include "bench/bench_station.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "app/floating_point_mode.h"
#include "generator/parameter_preparation.h"
#include "inputs/site_lines.h"
#include "inputs/monthly_statistics.h"
#include "inputs/wind_file.h"
#include "records/calendar.h"
#include "textio/text_file.h"

namespace kova::bench {
namespace fs = std::filesystem;

int simulatedDays(int years) {
  int days = 0;
  for (int y = kBeginYear; y < kBeginYear + years; ++y) days += 366 - leapFreeOf(y, 0);
  return days;
}

WorkingDirectory::WorkingDirectory(int years) {
  static int serial = 0;
  path_ = fs::temp_directory_path() /
          ("kova-bench-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
  fs::remove_all(path_);
  fs::create_directories(path_);
  for (const auto& entry : fs::directory_iterator(KOVA_EXAMPLES_DIR "/seattle-uncalibrated"))
    if (entry.is_regular_file()) fs::copy_file(entry.path(), path_ / entry.path().filename());
  // The fourth line of the site file starts with the number of years (I4).
  std::ifstream in(path_ / "SEATTLE.SIT", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  in.close();
  std::string site = text.str();
  size_t line = 0;
  for (int k = 0; k < 3; ++k) line = site.find('\n', line) + 1;
  char field[8];
  std::snprintf(field, sizeof field, "%4d", years);
  site.replace(line, 4, field, 4);
  std::ofstream(path_ / "SEATTLE.SIT", std::ios::binary) << site;
}

WorkingDirectory::~WorkingDirectory() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

void prepareRun(const WorkingDirectory& dir, PreparedRun& prepared) {
  setFloatingPointMode();
  ModelState& state = prepared.state;
  state = ModelState();
  state.streams.resetSlots();
  state.streams.seedStreams();
  SiteTitles titles{std::string(kTitleLength, ' '), std::string(kTitleLength, ' '), std::string(kTitleLength, ' ')};
  InputFile site((dir.path() / "SEATTLE.SIT").string());
  readTitles(site, titles);
  readRunParameters(site, prepared.run);
  readSiteCoordinates(site, state.station);
  InputFile statistics((dir.path() / "SEATTLE.STA").string());
  readMonthlyStatistics(statistics, state.station);
  InputFile wind;
  openWindFile(wind, (dir.path() / "SEATTLE.WND").string());
  const RunParameters& run = prepared.run;
  prepareParameters(state.station, 0, leapFreeOf(run.beginYear, run.ignoreLeapYears), state.streams,
                    state.rainNormal);
  readWindSpeeds(wind, state.station);
  readWindDirections(wind, state.station);
  prepareStreams(state.streams, state.rainNormal, state.residualNormal, run.generatorCycles);
}

double arithmeticSecondsPerDay(int years) {
  static std::map<int, double> measured;
  if (auto it = measured.find(years); it != measured.end()) return it->second;
  WorkingDirectory dir(years);
  auto prepared = std::make_unique<PreparedRun>();
  prepareRun(dir, *prepared);
  auto state = std::make_unique<ModelState>();
  // The best of at least ten repetitions and a third of a second: the
  // machine may be shared.
  double best = 1e30;
  double total = 0.0;
  for (int repetition = 0; repetition < 10 || total < 0.3; ++repetition) {
    *state = prepared->state;
    ArithmeticSink sink;
    const auto start = std::chrono::steady_clock::now();
    runDailyLoop(*state, prepared->run, nullptr, sink);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    best = std::min(best, elapsed.count());
    total += elapsed.count();
  }
  return measured[years] = best / simulatedDays(years);
}

}  // namespace kova::bench
