#include "generator/daily_loop.h"

#include <algorithm>
#include <optional>

#include "formats/missing_values.h"
#include "generator/day_parameter_table.h"
#include "generator/erosivity_snow.h"
#include "generator/fitted_rainfall.h"
#include "generator/fitted_temperatures.h"
#include "generator/humidity.h"
#include "generator/occurrence_order.h"
#include "generator/precipitation.h"
#include "generator/shared_precipitation.h"
#include "generator/solar_geometry.h"
#include "generator/wind_speed.h"
#include "records/calendar.h"

namespace kova {

class DailySimulation {
 public:
  DailySimulation(ModelState& state, const RunParameters& run, MeasuredDaySource* measured, DaySink& sink,
                  SharedDrawSource* shared)
      : s_(state),
        station_(state.station),
        clock_(state.clock),
        w_(state.weather),
        run_(run),
        measured_(measured),
        sink_(sink),
        shared_(shared),
        solarYear_(state.station.latitudeTerms),
        dayParameters_(state.station) {
    if (station_.model) fitted_.emplace(*station_.model);
    if (station_.model && station_.model->rainfall) rainfall_.emplace(*station_.model->rainfall, station_);
    if (station_.model && station_.model->occurrence) occurrence_.emplace(*station_.model->occurrence);
  }

  void start() {
    resetRunState(s_);
    clock_.year = run_.beginYear;
    clock_.leapFree = leapFreeOf(run_.beginYear, run_.ignoreLeapYears);
    clock_.startDayOfYear = dayOfYearOf(run_.beginMonth, run_.beginDay, clock_.leapFree);
    clock_.dayOfYear = clock_.startDayOfYear;
    clock_.month = monthOfDay(clock_.dayOfYear, 1, clock_.leapFree);
    clock_.previousMonth = clock_.month;
    startRunWeather(station_, run_.beginMonth, w_);
    clock_.yearNumber = 1;
  }

  // One year of the run; false once every year is done, with yearNumber
  // left at run.years.
  bool nextYear() {
    if (clock_.yearNumber > run_.years) {
      clock_.yearNumber = run_.years;
      return false;
    }
    clock_.dayOfYear = clock_.startDayOfYear;
    const int last = clock_.lastDayOfYear();
    clock_.monthEndDay = clock_.startDayOfYear - 1;
    searchMonth_ = 1;
    for (int d = clock_.startDayOfYear; d <= last; ++d) simulateDay(d, last);
    clock_.startDayOfYear = 1;
    clock_.month = 1;
    clock_.year = clock_.year + 1;
    clock_.leapFree = leapFreeOf(clock_.year, run_.ignoreLeapYears);
    ++clock_.yearNumber;
    return true;
  }

 private:
  void simulateDay(int d, int last) {
    clock_.dayOfMonth = dayOfMonthOf(d, clock_.month, clock_.leapFree);
    weight_ = interpolationWeightOf(d, last, clock_.leapFree, searchMonth_);
    s_.day = dayParameters_.of(weight_, w_.wetState);
    const WetState yesterday = w_.wetState;
    if (occurrence_)
      s_.day.wetProbability = occurrence_->wetProbability(s_.day.wetProbability, yesterday, w_.dayBeforeWetState,
                                                          clock_.month);
    if (fitted_ && fitted_->perturbs() && clock_.month != perturbedMonth_) {
      fitted_->startMonth(clock_.month, s_.streams);
      perturbedMonth_ = clock_.month;
    }
    w_.recordedPrecipitation = 0.0f;
    w_.snowfall = 0.0f;
    w_.ei = 0.0f;
    w_.peakRainRate = 0.0f;
    if (!takeMeasuredDay()) generateDay();
    w_.meanTemperature = (w_.tmax + w_.tmin) / 2.0f;
    classifyWetDay(w_);
    w_.snowMelt = 0.0f;
    w_.surfaceTemperature = nextSurfaceTemperature(w_);
    if (updateSnowPack(w_)) generateRainErosivity(station_, clock_.month, s_.streams, w_);
    const SolarDay solar = solarYear_.day(d);
    w_.dayLength = solar.dayLength;
    w_.maxRadiation = solar.maxRadiation;
    sink_.day(clock_, w_);
    w_.dayBeforeWetState = yesterday;
    nextDay(d);
  }

  void nextDay(int d) {
    clock_.dayOfYear = d + 1;
    clock_.month = monthOfDay(d + 1, clock_.month, clock_.leapFree);
    if (clock_.month != clock_.previousMonth) {
      sink_.monthEnded(clock_.previousMonth, d - clock_.monthEndDay);
      clock_.monthEndDay = d;
      if (clock_.month <= clock_.previousMonth) sink_.yearEnded(clock_.year);
    }
    clock_.previousMonth = clock_.month;
  }

  void updateResiduals() {
    if (fitted_) {
      fitted_->updateResiduals(s_.residuals, fittedDay_, s_.day, weight_, station_, clock_.month, w_.precipitation,
                               s_.streams, s_.residualNormal);
      return;
    }
    kova::updateResiduals(s_.residuals, s_.day, station_, clock_.month, w_.precipitation, s_.streams,
                          s_.residualNormal);
  }
  // The day's parameters of the temperature draws: the fitted model's for
  // the day's wet state, where the station has one.
  const DayParameters& temperatureDay() const { return fitted_ ? fittedDay_ : s_.day; }
  void generateRadiation() {
    if (fitted_ && fitted_->fitsRadiation()) {
      fitted_->generateRadiation(s_.residuals, w_);
      return;
    }
    kova::generateRadiation(s_.residuals, w_);
  }

  // A generated amount, perturbed by the fitted model's month.
  void perturbAmount() {
    if (fitted_ && fitted_->perturbs()) fitted_->perturbAmount(w_.precipitation);
  }

  void generatePrecipitation() {
    if (rainfall_) return rainfall_->generate(s_.day, weight_, clock_.month, s_.streams, w_);
    kova::generatePrecipitation(s_.day, station_, clock_.month, s_.streams, s_.rainNormal, w_);
  }
  void generateWetDayAmount() {
    if (rainfall_) return rainfall_->wetDayAmount(weight_, clock_.month, s_.streams, w_);
    kova::generateWetDayAmount(s_.day, station_, clock_.month, s_.streams, s_.rainNormal, w_);
  }

  void generateDay() {
    if (shared_ != nullptr) {
      const SharedDraws& draws = shared_->today(clock_);
      generateSharedPrecipitation(draws, s_.day, station_, clock_.month, w_, rainfall_ ? &*rainfall_ : nullptr,
                                  &weight_);
      perturbAmount();
      s_.residualNormal.shared = draws.residual.data();
      updateResiduals();
      s_.residualNormal.shared = nullptr;
    } else {
      generatePrecipitation();
      perturbAmount();
      updateResiduals();
    }
    generateTemperatures(s_.residuals, temperatureDay(), w_);
    generateRadiation();
    generateRelativeHumidity(humidityBounds_.of(s_.residuals.rhMeanAdj), s_.streams, w_);
    generateWindSpeed(station_, clock_.month, s_.streams, w_);
  }

  // The day's measured values, when a measured file still has days; false
  // when the day is to be generated.
  bool takeMeasuredDay() {
    if (measured_ == nullptr) return false;
    MeasuredDay m;
    if (!measured_->next(clock_, m)) {
      measured_ = nullptr;
      return false;
    }
    w_.radiation = m.radiation;
    w_.tmax = m.tmax;
    w_.tmin = m.tmin;
    w_.precipitation = m.precipitation;
    w_.relativeHumidity = m.relativeHumidity;
    w_.windSpeed = m.windSpeed;
    fillMeasuredGaps();
    return true;
  }

  // Draws what the measured day lacks: a variable the run does not take from
  // the file, or a value marked missing or out of range. The radiation is
  // first brought to MJ/m2, and a humidity outside 0..1 is a dew point.
  void fillMeasuredGaps() {
    w_.radiation = w_.radiation * station_.radiationFactor;
    if (w_.precipitation < 0.0f) {
      generateWetDayAmount();
      perturbAmount();
    } else if (w_.precipitation > missing::kAbove) {
      generatePrecipitation();
      perturbAmount();
    }
    if (!station_.measures(MeasuredVariable::kTemperatures) || w_.tmin >= w_.tmax) {
      updateResiduals();
      generateTemperatures(s_.residuals, temperatureDay(), w_);
    } else if (w_.tmax > missing::kTemperatureAbove || w_.tmin > missing::kTemperatureAbove) {
      updateResiduals();
      completeTemperature(s_.residuals, temperatureDay(), w_);
    }
    if (w_.radiation < missing::kPositiveBelow || w_.radiation > missing::kAbove ||
        !station_.measures(MeasuredVariable::kRadiation)) {
      updateResiduals();
      generateRadiation();
    }
    const float rh = w_.relativeHumidity;
    if (rh < 0.0f || rh > 1.0f || (w_.humidityIsDewPoint && rh < missing::kAbove)) {
      // A dew-point temperature in degrees Celsius.
      w_.meanTemperature = (w_.tmax + w_.tmin) / 2.0f;
      w_.relativeHumidity = relativeHumidityOfDewPoint(rh, w_.meanTemperature);
      w_.humidityIsDewPoint = true;
    } else if (rh < missing::kPositiveBelow || !station_.measures(MeasuredVariable::kRelativeHumidity)) {
      updateResiduals();
      generateRelativeHumidity(humidityBounds_.of(s_.residuals.rhMeanAdj), s_.streams, w_);
    }
    if (w_.windSpeed < missing::kPositiveBelow || w_.windSpeed > missing::kAbove ||
        !station_.measures(MeasuredVariable::kWindSpeed))
      generateWindSpeed(station_, clock_.month, s_.streams, w_);
  }

  ModelState& s_;
  const StationParameters& station_;
  SimulationClock& clock_;
  DailyWeather& w_;
  const RunParameters& run_;
  MeasuredDaySource* measured_;  // null once the measured file has ended
  DaySink& sink_;
  SharedDrawSource* shared_;  // a network's draws, or null
  const SolarYear solarYear_;
  DayParameterTable dayParameters_;
  HumidityBoundsMemo humidityBounds_;
  int searchMonth_ = 1;
  InterpolationWeight weight_{1, 12, 0};  // of the day being simulated
  std::optional<FittedTemperatures> fitted_;
  std::optional<FittedRainfall> rainfall_;
  std::optional<OccurrenceOrderTerm> occurrence_;
  DayParameters fittedDay_;
  int perturbedMonth_ = 0;  // the month the perturbations were last advanced into
};

void startRunWeather(const StationParameters& station, int beginMonth, DailyWeather& weather) {
  weather.surfaceTemperature = (station.TMX[beginMonth] + station.TMN[beginMonth]) / 2.0f;
  // The latest solar-day computation is the parameter preparation's, for
  // mid-December: the first day's radiation draw uses it.
  weather.maxRadiation = station.RAMX[12];
  weather.dayLength = station.HRLT[12];
}

void resetRunState(ModelState& state) {
  state.streams.restoreSeeds();
  state.weather = DailyWeather();  // nothing of the previous run's days carries over
  state.weather.snowWater = 0.0f;
  state.weather.humidityIsDewPoint = false;
  state.weather.wetState = WetState::kDry;
  state.residuals.residual = {0.0f, 0.0f, 0.0f};
}

InterpolationWeight interpolationWeightOf(int d, int last, int leapFree, int& searchMonth) {
  const int e = d + 15;
  const int g = monthOfDay(e, searchMonth, leapFree);
  searchMonth = g;
  const int f = e > last ? e - last : e;
  const int offset = f - kMonthStart(g);
  return {g, g == 1 ? 12 : g - 1, std::min(offset, 30)};
}

void interpolateDayParameters(const StationParameters& s, const InterpolationWeight& iw, WetState previousDay,
                              DayParameters& day) {
  const float w = static_cast<float>(iw.weight);
  const float v = static_cast<float>(30 - iw.weight);
  auto blend = [&](const MonthlyValues& x) { return (x[iw.month] * w + x[iw.other] * v) / 30.0f; };
  day.rainMean = blend(s.RST[0]);
  day.rainStdDev = blend(s.RST[1]);
  day.rainSkew = blend(s.RST[2]);
  day.tmaxMean = blend(s.TMX);
  day.tminMean = blend(s.TMN);
  day.tmaxStdDev = blend(s.SDMX);
  day.tminStdDev = blend(s.SDMN);
  day.radiationMean = blend(s.RAD);
  day.wetProbability = blend(s.PRW[previousDay]);
}

}  // namespace kova

namespace kova {

void runDailyLoop(ModelState& state, const RunParameters& run, MeasuredDaySource* measured, DaySink& sink) {
  // On the stack: a run allocates nothing.
  DailySimulation simulation(state, run, measured, sink, nullptr);
  simulation.start();
  while (simulation.nextYear()) {
  }
}

StationDays::StationDays(ModelState& state, const RunParameters& run, MeasuredDaySource* measured, DaySink& sink,
                         SharedDrawSource* shared)
    : simulation_(std::make_unique<DailySimulation>(state, run, measured, sink, shared)) {
  simulation_->start();
}

StationDays::~StationDays() = default;

bool StationDays::nextYear() { return simulation_->nextYear(); }

}  // namespace kova
