#pragma once

#include <array>
#include <optional>

#include "generator/low_frequency.h"
#include "generator/random_streams.h"
#include "generator/temperature_radiation.h"
#include "records/day_state.h"
#include "records/residual_dependence.h"
#include "records/station_model.h"
#include "records/station_parameters.h"

namespace kova {

struct InterpolationWeight;

// Maximum and minimum temperature and radiation of a station with a fitted
// model (station_model.h): the same three standardized residuals as the
// generic process (temperature_radiation.h), turned into values with the
// means and deviations fitted for the day's wet state, and advanced by the
// season's fitted autoregression. Each part the model leaves out stays
// generic: the wet-day rule for Tmax and radiation, the fixed matrices.
//
// A day counts as wet here from 0.1 mm, the threshold the day is finally
// classified by (and the fit used), not from any amount above 0: a
// generated 0.05 mm is a dry day in the output, so it takes dry-day
// temperatures. The humidity mean keeps the generic rule, whatever the
// model holds.
class FittedTemperatures {
 public:
  // REQUIRES: `model` outlives this.
  explicit FittedTemperatures(const StationModel& model);

  // In place of updateResiduals: sets process's adjusted means and
  // `temperatureDay`, which is `day` with the wet state's deviations and
  // minimum mean for generateTemperatures and completeTemperature, and
  // advances the residuals with three deviates from residualNormal.
  void updateResiduals(ResidualProcess& process, DayParameters& temperatureDay, const DayParameters& day,
                       const InterpolationWeight& weight, const StationParameters& station, int month,
                       float precipitation, RandomStreams& streams, NormalSource& residualNormal);

  // The model's low-frequency perturbations, when it has them: call
  // startMonth on the first day of each month, before the day's draws.
  bool perturbs() const { return lowFrequency_.has_value(); }
  void startMonth(int month, RandomStreams& streams) { lowFrequency_->startMonth(month, streams); }
  // REQUIRES: perturbs(). A generated wet day's amount, in place.
  void perturbAmount(float& precipitation) const {
    if (precipitation > 0.0f) precipitation = precipitation * lowFrequency_->precipitationFactor();
  }

  bool fitsRadiation() const { return model_.radiation.has_value(); }
  // REQUIRES: fitsRadiation(). The day's mean plus its deviation times the
  // radiation residual; like the generic rule, a value not above 0 becomes
  // 5 % of the maximum possible radiation.
  void generateRadiation(const ResidualProcess& process, DailyWeather& weather) const;

  // The generic autoregression's matrices, residual = A p + B e.
  static const ResidualMatrix kGenericA, kGenericB;

 private:
  const StationModel& model_;
  std::array<ResidualAutoregression, kModelSeasons> seasons_{};
  float radiationStdDev_ = 0.0f;  // of the day of the latest update
  std::optional<LowFrequencyPerturbation> lowFrequency_;
};

}  // namespace kova
