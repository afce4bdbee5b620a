#pragma once

#include <array>

#include "generator/random_streams.h"
#include "records/day_state.h"
#include "records/station_parameters.h"

namespace kova {

// The serially and cross-correlated residuals of maximum temperature,
// minimum temperature and radiation (a first-order autoregression
// residual = A p + B e), with the day's wet/dry-adjusted means.
struct ResidualProcess {
  std::array<float, 3> residual{};
  float tmaxMeanAdj = 0.0f;
  float radiationMeanAdj = 0.0f;
  float rhMeanAdj = 0.0f;  // read by the humidity generator
};

// Adjusts the means for a wet (precipitation > 0) or dry day and advances the
// residuals with three deviates from residualNormal.
void updateResiduals(ResidualProcess& process, const DayParameters& day, const StationParameters& station, int month,
                     float precipitation, RandomStreams& streams, NormalSource& residualNormal);

void generateTemperatures(const ResidualProcess& process, const DayParameters& day, DailyWeather& weather);
// Keeps the measured temperature that is present (below 100) and draws the other.
void completeTemperature(const ResidualProcess& process, const DayParameters& day, DailyWeather& weather);
// Uses weather.maxRadiation, the previous solar-day computation's value.
void generateRadiation(const ResidualProcess& process, DailyWeather& weather);

}  // namespace kova
