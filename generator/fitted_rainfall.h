#pragma once

#include "generator/random_streams.h"
#include "records/day_state.h"
#include "records/station_parameters.h"
#include "records/station_rainfall_model.h"

namespace kova {

struct InterpolationWeight;

// Wet-day amounts of a station with fitted rainfall (station_rainfall_model.h):
// the season's distribution, scaled so that a wet day's mean is the day's
// interpolation of PRCP / (DAYP + 0.01) of its two months, the mean the
// statistics file gives (without the skewed normal's correction, which makes
// up for a cut the fitted amounts do not have). Every amount is 0.1 mm at
// least, so a wet day stays wet. The occurrence is the day's wet/dry chain
// (first order, or the order of the OCCURRENCE entries: occurrence_order.h).
//
// Draws from the rain-amount slot only: two uniforms a wet day for the
// mixed exponential (its component, then its amount), one for the gamma
// body with its Pareto tail (by inversion of the whole distribution), within
// the slot's budget (realizations.h).
class FittedRainfall {
 public:
  FittedRainfall(const StationRainfallModel& model, const StationParameters& station);

  // In place of generatePrecipitation.
  void generate(const DayParameters& day, const InterpolationWeight& weight, int month, RandomStreams& streams,
                DailyWeather& weather) const;
  // In place of generateWetDayAmount.
  void wetDayAmount(const InterpolationWeight& weight, int month, RandomStreams& streams,
                    DailyWeather& weather) const;
  // A wet day's amount from one uniform number u in (0, 1], by inversion of
  // the season's whole distribution, rising with u: what a network station
  // takes from the network's shared field, which gives one number a day.
  void wetDayAmountOf(const InterpolationWeight& weight, int month, float u, DailyWeather& weather) const;

 private:
  StationRainfallModel model_;
  std::array<float, 4> means_{};  // of each season's distribution
  MonthlyValues wetDayMean_;      // PRCP / (DAYP + 0.01) of each month
};

// The draws in the units of the fit (station_rainfall_model.h). The double
// kernels below are plain arithmetic on std::exp, std::log and std::lgamma
// with a fixed number of steps, so a draw is the same on every run of the
// same build; the result is rounded to float once.
float mixedExponentialDraw(const RainfallAmounts& a, float componentUniform, float amountUniform);
float gammaParetoDraw(const RainfallAmounts& a, float u);
// The mixed exponential's quantile of u: its distribution function solved
// by bisection in double (a fixed 80 halvings), rounded to float once.
float mixedExponentialQuantile(const RainfallAmounts& a, float u);
// The distribution's mean.
double amountsMean(const RainfallAmounts& a);

// The regularized lower incomplete gamma function P(shape, x), and its
// inverse in x (0 for p <= 0).
double regularizedGammaP(double shape, double x);
double gammaPInverse(double shape, double p);

}  // namespace kova
