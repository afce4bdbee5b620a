#include "generator/shared_precipitation.h"

#include <cmath>

#include "generator/precipitation.h"

namespace kova {

void generateSharedPrecipitation(const SharedDraws& draws, const DayParameters& day, const StationParameters& station,
                                 int month, DailyWeather& weather, const FittedRainfall* fitted,
                                 const InterpolationWeight* weight) {
  if ((1.0f - draws.wetDry) > (0.001f + day.wetProbability)) {
    weather.precipitation = 0.0f;
    weather.wetState = WetState::kDry;
    return;
  }
  if (fitted != nullptr && weight != nullptr) {
    fitted->wetDayAmountOf(*weight, month, NetworkField::uniformOf(static_cast<double>(draws.amountNormal)), weather);
    return;
  }
  if (station.exponentialRainfall) {
    weather.precipitation = std::pow(-std::log(NetworkField::uniformOf(-static_cast<double>(draws.amountNormal))), station.EXPK) * day.rainMean;
  } else {
    const float g = day.rainSkew / 6.0f;
    const float a = skewedNormalAmount(g, draws.amountNormal, day.rainStdDev, day.rainSkew, day.rainMean);
    weather.precipitation = a * station.rainCorrection[month];
  }
  weather.wetState = WetState::kWet;
}

}  // namespace kova
