#include "tools/stats/simulation/station_simulation.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "app/floating_point_mode.h"
#include "generator/daily_loop.h"
#include "generator/parameter_preparation.h"
#include "inputs/site_lines.h"
#include "inputs/monthly_statistics.h"
#include "inputs/station_model_file.h"
#include "inputs/wind_file.h"
#include "records/calendar.h"
#include "textio/text_file.h"

namespace kova::stats {

namespace {

// Keeps kova's days in memory instead of writing them.
class SeriesSink final : public DaySink {
 public:
  explicit SeriesSink(ObservedSeries& series) : series_(series) {}
  void day(const SimulationClock& clock, const DailyWeather& w) override {
    ObservedDay day;
    day.date = {clock.year, clock.month, clock.dayOfMonth};
    day.precipitation = w.recordedPrecipitation;
    day.tmax = w.tmax;
    day.tmin = w.tmin;
    day.radiation = w.radiation;
    day.humidity = w.relativeHumidity;
    day.windSpeed = w.windSpeed;
    series_.days.push_back(day);
  }
  void monthEnded(int, int) override {}
  void yearEnded(int) override {}

 private:
  ObservedSeries& series_;
};

}  // namespace

ObservedSeries simulateStation(const StationFiles& files, int years, const Realization& realization) {
  setFloatingPointMode();
  auto state = std::make_unique<ModelState>();
  StationParameters& station = state->station;
  state->streams.resetSlots();
  state->streams.seedStreams();

  InputFile site(files.site);
  SiteTitles titles{std::string(kTitleLength, ' '), std::string(kTitleLength, ' '), std::string(kTitleLength, ' ')};
  readTitles(site, titles);
  RunParameters run;
  readRunParameters(site, run);
  run.years = years;
  run.generatorCycles = 0;
  readSiteCoordinates(site, station);
  const int leapFree = leapFreeOf(run.beginYear, run.ignoreLeapYears);

  InputFile statistics(files.statistics);
  readMonthlyStatistics(statistics, station);
  if (std::filesystem::exists(stationModelFileName(files.statistics))) {
    InputFile model(stationModelFileName(files.statistics));
    station.model = readStationModel(model);
  }
  InputFile wind;
  openWindFile(wind, files.wind);
  prepareParameters(station, 0, leapFree, state->streams, state->rainNormal);
  readWindSpeeds(wind, station);
  readWindDirections(wind, station);
  prepareStreams(state->streams, state->rainNormal, state->residualNormal, run.generatorCycles, realization);
  ObservedSeries series;
  series.source = "simulation";
  SeriesSink sink(series);
  runDailyLoop(*state, run, nullptr, sink);
  return series;
}

}  // namespace kova::stats
