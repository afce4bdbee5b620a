#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "records/latitude_terms.h"
#include "records/measured_variable.h"
#include "records/monthly_values.h"
#include "records/one_based.h"
#include "records/station_model.h"
#include "records/wet_state.h"

namespace kova {

// Everything the generator knows about one station during a run. Filled in
// four stages, always in this order (and a fifth, opt-in one): the site values of the site file, the
// monthly statistics file, the derived values and corrections of the
// parameter preparation, the wind values of the wind file, and the station model file
// beside the statistics file where there is one. The daily
// simulation only reads it. Monthly fields are indexed by month 1..12.
struct StationParameters {
  // Site values (site coordinates line).
  float latitude = 0.0f;
  float longitude = 0.0f;
  float alphaAdjustment = 0.0f;
  float elevation = 0.0f;
  float p5mxYears = 0.0f;
  float BTA = 0.0f;
  float EXPK = 0.0f;
  float windPower = 0.0f;
  LatitudeTerms latitudeTerms;  // set from latitude by the parameter preparation
  // The daily variables taken from the measured daily weather file.
  OneBased<bool, kMeasuredVariableCount, MeasuredVariable> measured{};
  bool measures(MeasuredVariable v) const { return measured[v]; }

  // Monthly statistics.
  MonthlyValues TMX, TMN, SDMX, SDMN, PRCP;
  // RST rows: 1 mean rainfall per wet day, 2 SDRF, 3 SKRF.
  std::array<MonthlyValues, 3> RST;
  MonthlyValues& meanRainPerWetDay() { return RST[0]; }
  MonthlyValues& SDRF() { return RST[1]; }
  MonthlyValues& SKRF() { return RST[2]; }
  const MonthlyValues& SDRF() const { return RST[1]; }
  const MonthlyValues& SKRF() const { return RST[2]; }
  // PRW rows: the probability of a wet day after a dry day (PW/D) and after a
  // wet day (PW/W), reached by the previous day's state.
  OneBased<MonthlyValues, 2, WetState> PRW;
  MonthlyValues& PWD() { return PRW[WetState::kDry]; }
  MonthlyValues& PWW() { return PRW[WetState::kWet]; }
  const MonthlyValues& PWD() const { return PRW[WetState::kDry]; }
  const MonthlyValues& PWW() const { return PRW[WetState::kWet]; }
  MonthlyValues DAYP, ALPH, RAD, TDP, statisticsWindSpeed;

  // Derived values.
  MonthlyValues RAMX, HRLT, P5MX, RH, wetDayFraction, rainCorrection, monthStartTemperature;
  bool exponentialRainfall = false;  // amounts from the exponential distribution, not the skewed normal
  float radiationFactor = 1.0f;
  float annualHeatUnits = 0.0f;
  float annualMeanTMX = 0.0f, annualMeanTMN = 0.0f, annualPRCP = 0.0f, annualDAYP = 0.0f, annualMeanRAD = 0.0f;

  // Wind values.
  MonthlyValues WSPD, windScale;
  float annualMeanWSPD = 0.0f;

  // The fitted model of the station model file, when the station has one.
  std::optional<StationModel> model;
};

}  // namespace kova
