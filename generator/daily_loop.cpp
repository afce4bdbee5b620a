#include "generator/daily_loop.h"

#include <algorithm>

#include "generator/erosivity_snow.h"
#include "generator/humidity.h"
#include "generator/precipitation.h"
#include "generator/solar_geometry.h"
#include "generator/wind_speed.h"
#include "inputs/daily_weather_file.h"
#include "records/calendar.h"
#include "reports/daily_record.h"
#include "textio/layout.h"

namespace kova {
namespace {

class DailySimulation {
 public:
  DailySimulation(ModelState& state, const RunParameters& run, int& inputVariablesCode, const RunBanner& banner,
                  const std::string& runName, DailyLoopFiles files)
      : s_(state),
        station_(state.station),
        clock_(state.clock),
        w_(state.weather),
        run_(run),
        inputVariablesCode_(inputVariablesCode),
        banner_(banner),
        files_(files),
        trailer_{&runName, &state.station, &banner.clock} {}

  void run() {
    resetRunState(s_);
    clock_.year = run_.beginYear;
    clock_.leapFree = leapFreeOf(run_.beginYear, run_.ignoreLeapYears);
    clock_.startDayOfYear = dayOfYearOf(run_.beginMonth, run_.beginDay, clock_.leapFree);
    clock_.dayOfYear = clock_.startDayOfYear;
    clock_.month = monthOfDay(clock_.dayOfYear, 1, clock_.leapFree);
    clock_.previousMonth = clock_.month;
    startRunWeather(station_, run_.beginMonth, w_);

    for (clock_.yearNumber = 1; clock_.yearNumber <= run_.years; ++clock_.yearNumber) {
      clock_.dayOfYear = clock_.startDayOfYear;
      const int last = clock_.lastDayOfYear();
      clock_.monthEndDay = clock_.startDayOfYear - 1;
      searchMonth_ = 1;
      for (int d = clock_.startDayOfYear; d <= last; ++d) simulateDay(d, last);
      clock_.startDayOfYear = 1;
      clock_.month = 1;
      clock_.year = clock_.year + 1;
      clock_.leapFree = leapFreeOf(clock_.year, run_.ignoreLeapYears);
    }
    clock_.yearNumber = run_.years;
    static const Layout kMissingDays(R"((5X,"# MISSING DAYS--TEMP= ",I8,2X,"PRCP= ",I8))");
    kMissingDays.write(files_.errors, 0, 0);
  }

 private:
  void simulateDay(int d, int last) {
    clock_.dayOfMonth = dayOfMonthOf(d, clock_.month, clock_.leapFree);
    const InterpolationWeight weight = interpolationWeightOf(d, last, clock_.leapFree, searchMonth_);
    interpolateDayParameters(station_, weight, w_.wetState, s_.day);
    w_.recordedPrecipitation = 0.0f;
    w_.snowfall = 0.0f;
    w_.ei = 0.0f;
    w_.peakRainRate = 0.0f;
    if (inputVariablesCode_ > 0 && measuredDay()) {
      // the day's values come from the daily weather file
    } else {
      generateDay();
    }
    w_.meanTemperature = (w_.tmax + w_.tmin) / 2.0f;
    classifyWetDay(w_);
    w_.snowMelt = 0.0f;
    w_.surfaceTemperature = nextSurfaceTemperature(w_);
    if (updateSnowPack(w_)) generateRainErosivity(station_, clock_.month, s_.streams, w_);
    const SolarDay solar = computeSolarDay(station_.latitudeTerms, d);
    w_.dayLength = solar.dayLength;
    w_.maxRadiation = solar.maxRadiation;
    writeDailyRecord(files_.daily, clock_, w_, trailer_, clock_.yearNumber == 1 && d == 15);
    accumulateDay(s_.accumulators, w_, clock_.month);
    nextDay(d);
  }

  void nextDay(int d) {
    clock_.dayOfYear = d + 1;
    clock_.month = monthOfDay(d + 1, clock_.month, clock_.leapFree);
    if (clock_.month != clock_.previousMonth) {
      closeMonth(s_.accumulators, clock_.previousMonth, d - clock_.monthEndDay);
      clock_.monthEndDay = d;
      if (clock_.month <= clock_.previousMonth) closeYear(s_.accumulators, clock_.year, banner_, files_.summary);
    }
    clock_.previousMonth = clock_.month;
  }

  void updateResiduals() {
    kova::updateResiduals(s_.residuals, s_.day, station_, clock_.month, w_.precipitation, s_.streams,
                          s_.residualNormal);
  }

  void generateDay() {
    generatePrecipitation(s_.day, station_, clock_.month, s_.streams, s_.rainNormal, w_);
    updateResiduals();
    generateTemperatures(s_.residuals, s_.day, w_);
    generateRadiation(s_.residuals, w_);
    generateRelativeHumidity(s_.residuals.rhMeanAdj, s_.streams, w_);
    generateWindSpeed(station_, clock_.month, s_.streams, w_);
  }

  // False when the daily weather file has ended: the day is then generated.
  bool measuredDay() {
    if (!readMeasuredDay(*files_.measured, clock_, w_, inputVariablesCode_, files_.summary)) return false;
    w_.radiation = w_.radiation * station_.radiationFactor;
    if (w_.precipitation < 0.0f) {
      generateWetDayAmount(s_.day, station_, clock_.month, s_.streams, s_.rainNormal, w_);
    } else if (w_.precipitation > 900.0f) {
      generatePrecipitation(s_.day, station_, clock_.month, s_.streams, s_.rainNormal, w_);
    }
    if (!station_.measures(MeasuredVariable::kTemperatures) || w_.tmin >= w_.tmax) {
      updateResiduals();
      generateTemperatures(s_.residuals, s_.day, w_);
    } else if (w_.tmax > 98.0f || w_.tmin > 98.0f) {
      updateResiduals();
      completeTemperature(s_.residuals, s_.day, w_);
    }
    if (w_.radiation < 1e-5f || w_.radiation > 900.0f || !station_.measures(MeasuredVariable::kRadiation)) {
      updateResiduals();
      generateRadiation(s_.residuals, w_);
    }
    const float rh = w_.relativeHumidity;
    if (rh < 0.0f || rh > 1.0f || (w_.humidityIsDewPoint && rh < 900.0f)) {
      // A dew-point temperature in degrees Celsius.
      w_.meanTemperature = (w_.tmax + w_.tmin) / 2.0f;
      w_.relativeHumidity = relativeHumidityOfDewPoint(rh, w_.meanTemperature);
      w_.humidityIsDewPoint = true;
    } else if (rh < 1e-5f || !station_.measures(MeasuredVariable::kRelativeHumidity)) {
      updateResiduals();
      generateRelativeHumidity(s_.residuals.rhMeanAdj, s_.streams, w_);
    }
    if (w_.windSpeed < 1e-5f || w_.windSpeed > 900.0f || !station_.measures(MeasuredVariable::kWindSpeed))
      generateWindSpeed(station_, clock_.month, s_.streams, w_);
    return true;
  }

  ModelState& s_;
  const StationParameters& station_;
  SimulationClock& clock_;
  DailyWeather& w_;
  const RunParameters& run_;
  int& inputVariablesCode_;
  const RunBanner& banner_;
  DailyLoopFiles files_;
  DailyTrailer trailer_;
  int searchMonth_ = 1;
};

}  // namespace

void startRunWeather(const StationParameters& station, int beginMonth, DailyWeather& weather) {
  weather.surfaceTemperature = (station.TMX[beginMonth] + station.TMN[beginMonth]) / 2.0f;
  // The latest solar-day computation is the parameter preparation's, for
  // mid-December: the first day's radiation draw uses it.
  weather.maxRadiation = station.RAMX[12];
  weather.dayLength = station.HRLT[12];
}

void resetRunState(ModelState& state) {
  state.streams.restoreSeeds();
  state.accumulators.reset();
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

void runDailyLoop(ModelState& state, const RunParameters& run, int& inputVariablesCode, const RunBanner& banner,
                  const std::string& runName, DailyLoopFiles files) {
  DailySimulation(state, run, inputVariablesCode, banner, runName, files).run();
}

}  // namespace kova
