#include "reports/general_information.h"

#include "textio/layout.h"

namespace kova {

void writeGeneralInformationHeading(OutputFile& summary) {
  static const Layout kHeading(R"((/,/,1X,"____________________GENERAL INFORMATION______________________",/))");
  static const Layout kNamesHeading(R"((/,1X,"-----VARIABLE NAMES"))");
  static const Layout kNumbers(
      R"((3X,"1",4X,"2",4X,"3",4X,"4",4X,"5",4X,"6",4X,"7",4X,"8",4X,"9",3X,"10",3X,"11",3X,"12",3X,"13",3X,"14",3X,"15",3X,"16",3X,"17",3X,"18",3X,"19",3X,"20"))");
  static const Layout kNames("(20(1X,A4))");
  kHeading.write(summary);
  kNamesHeading.write(summary);
  kNumbers.write(summary);
  FieldValue names[15];
  for (int n = 1; n <= 15; ++n) names[n - 1] = variableName(n);
  kNames.write(summary, names);
}

void writeGeneralInformationRun(OutputFile& summary, const RunParameters& run, const StationParameters& station) {
  static const Layout kDuration(R"((T10,"SIMULATION DURATION = ",I4," Y",/,T10,"BEGINNING DATE = ",3I4))");
  static const Layout kLeapIgnored(R"((T10,"LEAP YEAR IGNORED"))");
  static const Layout kLeapConsidered(R"((T10,"LEAP YEAR CONSIDERED"))");
  static const Layout kPosition(
      R"((T10,"LATITUDE = ",F7.2,"DEG",/,T10,"LONGITUDE = ",F7.2,"DEG",/,T10,"ELEVATION = ",F7.1," M"))");
  kDuration.write(summary, run.years, run.beginYear, run.beginMonth, run.beginDay);
  (run.ignoreLeapYears > 0 ? kLeapIgnored : kLeapConsidered).write(summary);
  kPosition.write(summary, station.latitude, station.longitude, station.elevation);
}

void writeWeatherDataHeading(OutputFile& summary, float p5mxYears) {
  static const Layout kHeading(R"((/,/,1X,"____________________WEATHER DATA________________________",/))");
  static const Layout kPeriod(R"((T10,"PERIOD OF RECORD FOR P5MX =",F4.0," Y"))");
  kHeading.write(summary);
  kPeriod.write(summary, p5mxYears);
}

void writeAllGeneratedLine(OutputFile& summary) {
  static const Layout kLine(R"((/,T10,"**********RAIN, TEMP, RAD, WIND SPEED, & REL HUM ARE GENERATED**********"))");
  kLine.write(summary);
}

void writeInputsLine(OutputFile& summary, std::span<const std::string_view> labels) {
  static const Layout kLines[5] = {
      Layout(R"((/,T10,"**********RAIN IS INPUT**********"))"),
      Layout(R"((/,T10,"**********RAIN,",1X,A4,", ARE INPUT**********"))"),
      Layout(R"((/,T10,"**********RAIN,",2(1X,A4,",")," ARE INPUT**********"))"),
      Layout(R"((/,T10,"**********RAIN,",3(1X,A4,",")," ARE INPUT**********"))"),
      Layout(R"((/,T10,"**********RAIN,",4(1X,A4,",")," ARE INPUT**********"))"),
  };
  FieldValue values[4];
  size_t n = std::min<size_t>(labels.size(), 4);
  for (size_t i = 0; i < n; ++i) values[i] = labels[i];
  kLines[n].write(summary, std::span<const FieldValue>(values, n));
}

void writeWetDryCoefficientLine(OutputFile& summary, float BTA) {
  static const Layout kLine(R"((/,T10,"WET-DRY PROB COEF = ",F7.3))");
  kLine.write(summary, BTA);
}

void writeExponentialLine(OutputFile& summary, float EXPK) {
  static const Layout kLine(R"((/,T10,"RAINFALL DIST IS EXPONENTIAL--PARM = ",F5.2))");
  kLine.write(summary, EXPK);
}

void writeSkewedNormalLine(OutputFile& summary) {
  static const Layout kLine(R"((/,T10,"RAINFALL DIST IS SKEWED NORMAL"))");
  kLine.write(summary);
}

void writeRainCorrectionLine(OutputFile& summary, const MonthlyValues& rainCorrection) {
  static const Layout kLine("(12F6.2,8X)");
  FieldValue values[12];
  for (int m = 1; m <= 12; ++m) values[m - 1] = rainCorrection[m];
  kLine.write(summary, values);
}

void writeHeatUnitsLine(OutputFile& summary, float annualHeatUnits) {
  static const Layout kLine(R"((/,T10,"ANNUAL HEAT UNITS = ",F8.0," C"))");
  kLine.write(summary, annualHeatUnits);
}

void writeMonthHeader(OutputFile& summary, int number) {
  static const Layout kHeader(
      R"((59X,I4,/,T11,"JAN",6X,"FEB",6X,"MAR",6X,"APR",6X,"MAY",6X,"JUN",6X,"JUL",6X,"AUG",6X,"SEP",6X,"OCT",6X,"NOV",6X,"DEC",6X," YR"))");
  kHeader.write(summary, number);
}

void writeTableRow(OutputFile& summary, RowLayout layout, std::string_view label, const MonthlyValues& values,
                   float annual) {
  static const Layout kR13("(1X,A4,13F9.2,2X,A4)");
  static const Layout kR13P("(1X,A4,13F9.1,2X,A4)");
  static const Layout kR13Whole("(1X,A4,13F9.0,2X,A4)");
  static const Layout kR12("(1X,A4,12F9.2,11X,A4)");
  static const Layout kR12P("(1X,A4,12F9.3,11X,A4)");
  FieldValue row[15];
  row[0] = label;
  for (int m = 1; m <= 12; ++m) row[m] = values[m];
  bool withAnnual = layout == RowLayout::kR13 || layout == RowLayout::kR13P || layout == RowLayout::kR13Whole;
  size_t n = 13;
  if (withAnnual) row[n++] = annual;
  row[n++] = label;
  const Layout* chosen = &kR13;
  switch (layout) {
    case RowLayout::kR13: chosen = &kR13; break;
    case RowLayout::kR13P: chosen = &kR13P; break;
    case RowLayout::kR13Whole: chosen = &kR13Whole; break;
    case RowLayout::kR12: chosen = &kR12; break;
    case RowLayout::kR12P: chosen = &kR12P; break;
  }
  chosen->write(summary, std::span<const FieldValue>(row, n));
}

void writeAverageMonthlyTable(OutputFile& summary, const StationParameters& s, int years) {
  static const Layout kHeading(R"((/,1X,"-----AVE MO VALUES"))");
  kHeading.write(summary);
  writeMonthHeader(summary, years);
  writeTableRow(summary, RowLayout::kR13, variableName(1), s.TMX, s.annualMeanTMX);
  writeTableRow(summary, RowLayout::kR13, variableName(2), s.TMN, s.annualMeanTMN);
  writeTableRow(summary, RowLayout::kR12, variableName(13), s.SDMX);
  writeTableRow(summary, RowLayout::kR12, variableName(14), s.SDMN);
  writeTableRow(summary, RowLayout::kR13P, variableName(4), s.PRCP, s.annualPRCP);
  writeTableRow(summary, RowLayout::kR12, "SDRF", s.SDRF());
  writeTableRow(summary, RowLayout::kR12, "SKRF", s.SKRF());
  writeTableRow(summary, RowLayout::kR12P, "PW/D", s.PWD());
  writeTableRow(summary, RowLayout::kR12P, "PW/W", s.PWW());
  writeTableRow(summary, RowLayout::kR13, variableName(9), s.DAYP, s.annualDAYP);
  writeTableRow(summary, RowLayout::kR12, "P5MX", s.P5MX);
  writeTableRow(summary, RowLayout::kR13, variableName(3), s.RAD, s.annualMeanRAD);
  writeTableRow(summary, RowLayout::kR12, "RAMX", s.RAMX);
  writeTableRow(summary, RowLayout::kR12, "HRLT", s.HRLT);
  writeTableRow(summary, RowLayout::kR12P, " TDP", s.RH);
  writeTableRow(summary, RowLayout::kR12P, variableName(12), s.ALPH);
}

void writeWindSpeedRow(OutputFile& summary, const StationParameters& s) {
  static const Layout kPower(R"((/,T10,"WIND SPEED MOD EXP POWER PARM = ",F6.2))");
  writeTableRow(summary, RowLayout::kR13, variableName(6), s.WSPD, s.annualMeanWSPD);
  kPower.write(summary, s.windPower);
}

}  // namespace kova
