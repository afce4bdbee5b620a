#pragma once

#include "records/wet_state.h"

namespace kova {

// Calendar position of the simulation.
struct SimulationClock {
  int year = 0;
  int yearNumber = 0;      // 1-based count of the simulated year
  int startDayOfYear = 1;  // first simulated day of the current year
  int dayOfYear = 1;
  int month = 1;
  int dayOfMonth = 1;
  int leapFree = 1;        // 1: 365-day year, 0: 366-day year
  int monthEndDay = 0;     // last day before the current month began
  int previousMonth = 1;   // month of the days since monthEndDay
  int lastDayOfYear() const { return 366 - leapFree; }
};

// The day's weather and the state carried from one day to the next.
struct DailyWeather {
  float radiation = 0.0f;
  float tmax = 0.0f;
  float tmin = 0.0f;
  float precipitation = 0.0f;          // working value: 0 when dry or gone to snow
  float recordedPrecipitation = 0.0f;  // the wet day's precipitation, snow included
  float relativeHumidity = 0.0f;
  float windSpeed = 0.0f;
  float meanTemperature = 0.0f;
  float snowfall = 0.0f;
  float snowMelt = 0.0f;
  float ei = 0.0f;
  float peakRainRate = 0.0f;
  float dayLength = 0.0f;
  float maxRadiation = 0.0f;  // of the latest solar-day computation
  // Carried from day to day.
  float snowWater = 0.0f;
  float surfaceTemperature = 0.0f;
  WetState wetState = WetState::kDry;  // of the latest day: the next day's previous day
  WetState dayBeforeWetState = WetState::kDry;  // of the day before it, for a chain of higher order
  bool humidityIsDewPoint = false;     // set once measured humidity has been read as a dew point
};

// The day's generator parameters, interpolated from two months.
struct DayParameters {
  float rainMean = 0.0f;
  float rainStdDev = 0.0f;
  float rainSkew = 0.0f;
  float wetProbability = 0.0f;
  float tmaxMean = 0.0f;
  float tminMean = 0.0f;
  float tmaxStdDev = 0.0f;
  float tminStdDev = 0.0f;
  float radiationMean = 0.0f;
};

}  // namespace kova
