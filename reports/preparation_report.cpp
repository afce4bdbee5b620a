#include "reports/preparation_report.h"

#include <span>
#include <string_view>

#include "reports/general_information.h"
#include "reports/run_banner.h"
#include "textio/layout.h"

namespace kova {
namespace {

// The label of a listed input-variables digit.
std::string_view inputLabelOf(int digit) {
  switch (digit) {
    case 2: return variableName(15);  // TEMP
    case 3: return variableName(3);   // RAD
    case 4: return variableName(6);   // WSPD
    default: return variableName(7);  // RHUM, also for digits above 5
  }
}

}  // namespace

void writeWeatherData(OutputFile& summary, const RunBanner& banner, const PreparationRecord& record,
                      const StationParameters& s, int years) {
  banner.write(summary, true);
  writeWeatherDataHeading(summary, s.p5mxYears);
  if (record.allGenerated) {
    writeAllGeneratedLine(summary);
  } else {
    std::string_view labels[4];
    const int n = record.inputs.listedCount;
    for (int i = 0; i < n; ++i) labels[i] = inputLabelOf(record.inputs.listed[i]);
    writeInputsLine(summary, std::span<const std::string_view>(labels, static_cast<size_t>(n)));
  }
  writeWetDryCoefficientLine(summary, s.BTA);
  if (s.exponentialRainfall)
    writeExponentialLine(summary, s.EXPK);
  else
    writeSkewedNormalLine(summary);
  writeRainCorrectionLine(summary, s.rainCorrection);
  writeHeatUnitsLine(summary, s.annualHeatUnits);
  writeAverageMonthlyTable(summary, s, years);
}

void writePreparationCorrections(OutputFile& errors, const PreparationRecord& record, const StationParameters& s) {
  static const Layout kMissingShape(
      R"((5X,"NEG RF STDV OR SKCF MO= ",I2,2X,"RST(2,3)= ",2F6.3,/,5X,"RF GEN W MOD EXP FN, EXPK= ",F7.3))");
  static const Layout kWetDry(
      R"(("WET|DRY PROB MO= ",I2,2X,"PRW(1,2)= ",2F6.3,2X,"BTA= ",F7.3,2X,"RAIN DAYS= ",F5.2))");
  static const Layout kHumidity(
      R"((5X,"RELATIVE HUMIDITY CORRECTED MO= ",I2,2X,"RH= ",F6.2,2X,"TMX= ",F6.2,2X,"TMN= ",F6.2))");
  if (record.missingShapeMonth != 0)
    kMissingShape.write(errors, record.missingShapeMonth, record.missingSDRF, record.missingSKRF, s.EXPK);
  for (int k = 1; k <= 12; ++k) {
    const WetDryCorrection& c = record.wetDry[k];
    if (!c.made) continue;
    kWetDry.write(errors, k, c.readPWD, c.readPWW);
    kWetDry.write(errors, k, c.PWD, c.PWW, s.BTA, c.DAYP);
  }
  for (int l = 1; l <= 12; ++l) kHumidity.write(errors, l, s.RH[l], s.TMX[l], s.TMN[l]);
}

}  // namespace kova
