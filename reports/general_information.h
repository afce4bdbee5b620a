#pragma once

#include <span>
#include <string_view>

#include "records/one_based.h"
#include "records/run_parameters.h"
#include "records/station_parameters.h"

namespace kova {

class OutputFile;

// The fifteen four-character labels of the weather variables, numbered 1..15.
inline constexpr OneBased<std::string_view, 15> kVariableNames{{" TMX", " TMN", " RAD", "PRCP", "SNOF", "WSPD", "RHUM",
                                                                 "  EI", "DAYP", "DAYW", "HRLT", "ALPH", "SDMX", "SDMN",
                                                                 "TEMP"}};
constexpr std::string_view variableName(int number) { return kVariableNames[number]; }

// GENERAL INFORMATION block: heading and variable names (first call), then
// duration, start date, leap-year handling and station position (second call).
void writeGeneralInformationHeading(OutputFile& summary);
void writeGeneralInformationRun(OutputFile& summary, const RunParameters& run, const StationParameters& station);

// WEATHER DATA block, line by line, written by the parameter preparation.
void writeWeatherDataHeading(OutputFile& summary, float p5mxYears);
void writeAllGeneratedLine(OutputFile& summary);
// `labels`: the inputs list, 0 to 4 labels.
void writeInputsLine(OutputFile& summary, std::span<const std::string_view> labels);
void writeWetDryCoefficientLine(OutputFile& summary, float BTA);
void writeExponentialLine(OutputFile& summary, float EXPK);
void writeSkewedNormalLine(OutputFile& summary);
void writeRainCorrectionLine(OutputFile& summary, const MonthlyValues& rainCorrection);
void writeHeatUnitsLine(OutputFile& summary, float annualHeatUnits);

// Table of average monthly values: rows 1 to 16 after the heat units line,
// then the wind speed row and the power line once the wind file is read.
void writeAverageMonthlyTable(OutputFile& summary, const StationParameters& station, int years);
void writeWindSpeedRow(OutputFile& summary, const StationParameters& station);

// Two-line month header with a number (years or the calendar year) in columns 60-63.
void writeMonthHeader(OutputFile& summary, int number);

// Table rows: label, twelve monthly values, [annual value,] label.
enum class RowLayout { kR13, kR13P, kR12, kR12P, kR13Whole };
void writeTableRow(OutputFile& summary, RowLayout layout, std::string_view label, const MonthlyValues& values,
                   float annual = 0.0f);

}  // namespace kova
