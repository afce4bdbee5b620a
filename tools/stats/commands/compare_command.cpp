// kova-stats compare: observed against generated, month by month, and the
// hydrological checks (spells, distribution tests, means and variances,
// inter-annual spread, annual maxima).
#include <sstream>

#include "tools/stats/analysis/comparison.h"
#include "tools/stats/analysis/comparison_extras.h"
#include "tools/stats/analysis/rainfall_statistics.h"
#include "tools/stats/analysis/temperature_statistics.h"
#include "tools/stats/commands/series_options.h"
#include "tools/stats/commands/subcommand.h"
#include "tools/stats/figures/html_report.h"
#include "tools/stats/figures/validation_report.h"
#include "tools/stats/simulation/station_files.h"

namespace kova::stats {

namespace {

constexpr const char* kCompareUsage =
    R"(usage: kova-stats compare OBSERVED GENERATED [--csv FILE] [--svg FILE] [--report FILE]
                          [--html FILE]
       kova-stats --compare OBSERVED GENERATED [--csv FILE] [--svg FILE] [--report FILE]
                            [--html FILE]

Compares a generated daily series with an observed one. The report holds
the monthly statistics side by side with their differences; wet- and
dry-spell lengths by season (DJF, MAM, JJA, SON) and for the year, with
their frequency tables; Kolmogorov-Smirnov tests of spell lengths, wet-day
amounts and daily maximum and minimum temperature by month; Welch t-tests
of the means and F-tests of the variances of daily temperatures and of
monthly and annual precipitation totals and wet-day counts; the
inter-annual standard deviation of the totals; and annual maxima of daily
precipitation with 2-, 5-, 10- and 20-year return levels from a Gumbel fit
(method of moments). A wet day has at least 0.1 mm. Spells run on across
month and year ends and belong to the season they start in; a spell cut by
a missing day or the end of a series is censored (it lasted at least as long
as it was seen) and the lengths' distribution is the Kaplan-Meier estimate;
a spell whose first day is not seen is left out. Totals and annual
maxima use complete months and years only.

Options:
  --report FILE      write the report to FILE (default: standard output)
  --csv FILE         every table of the report as CSV rows table,quantity,
                     period,observed,generated,difference,statistic,p_value
                     (none without this option)
  --svg FILE         figure: monthly panels, spell-length distributions,
                     annual maxima on Gumbel paper, a quantile-quantile
                     plot of wet-day amounts, temperatures on wet less dry
                     days and their persistence by season, the block
                     percentiles of the year-to-year quantities, wet-day
                     amount quantiles and spell quantiles against the
                     observed with the blocks' bands, and the return
                     levels of the peaks over threshold (none without
                     this option)
  --html FILE        one self-contained page: station and series,
                     calibration targets met or not, the figure panels with
                     the band of blocks of the generated series as long as
                     the observed record, every table, the command
  --et0 METHOD       add ET0, the mean daily reference evapotranspiration of
                     each month: fao56 (FAO-56 Penman-Monteith; a day
                     without radiation, humidity or wind takes the paper's
                     estimates for missing data) or hargreaves
  --wind-height M    height of both series' wind speeds (default 2 m)
  --latitude DEG     the station's latitude and elevation for --et0
  --elevation M      (default: the generated .DLY's station trailer)

When kova wrote a daily extra file beside the generated .DLY (kova
--daily-extra), the table adds its monthly snowfall, snowmelt and EI.
)";

struct CompareOptions {
  std::string observed, generated;
  std::string csvFile, svgFile;  // empty: not written
  std::string reportFile;  // empty: standard output
  std::string htmlFile;    // empty: no page
  SeriesOptions series;
  CompareExtraOptions extras;
};

CompareOptions parseCompare(const std::vector<std::string>& arguments) {
  CompareOptions o;
  OptionTable table = {
      textOption("--csv", o.csvFile), textOption("--svg", o.svgFile), textOption("--report", o.reportFile),
      textOption("--html", o.htmlFile),
      valueOption("--et0",
                  [&o](const std::string& method) {
                    o.extras.et0 = parseEt0Method(method);
                    if (!o.extras.et0) throw UsageError("--et0 is fao56 or hargreaves, not " + method);
                  }),
      valueOption("--wind-height",
                  [&o](const std::string& value) {
                    o.extras.windHeight = parseRealOption("--wind-height", value);
                    if (!(o.extras.windHeight > 0.1 && o.extras.windHeight <= 100.0))
                      throw UsageError("--wind-height is above 0.1 and up to 100 m");
                  }),
      valueOption("--latitude",
                  [&o](const std::string& value) {
                    o.extras.latitude = parseRealOption("--latitude", value);
                    if (!(*o.extras.latitude >= -90.0 && *o.extras.latitude <= 90.0))
                      throw UsageError("--latitude is -90 to 90");
                  }),
      realOption("--elevation", o.extras.elevation)};
  addSeriesOptions(table, o.series);
  const std::vector<std::string> inputs = parseOptions(arguments, table);
  if (inputs.size() != 2) throw UsageError("compare needs two files, OBSERVED and GENERATED");
  o.observed = inputs[0];
  o.generated = inputs[1];
  return o;
}

int runCompare(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  const CompareOptions o = parseCompare(arguments);
  ObservedSeries observed = readObservedSeries(o.observed, o.series.format);
  ObservedSeries generated = readObservedSeries(o.generated, o.series.format);
  std::ostringstream report;
  reportSeries(observed, report);
  reportSeries(generated, report);
  MonthlySummary a = summarizeMonthly(observed, o.series.summary);
  MonthlySummary b = summarizeMonthly(generated, o.series.summary);
  report << formatObservedCounts(o.observed, a);
  reportSummaryWarnings(o.observed, a, err);
  reportSummaryWarnings(o.generated, b, err);
  auto describe = [](const ObservedSeries& s, const MonthlySummary& m) {
    return s.source + " (" + std::to_string(m.daysUsed) + " days, " + isoDate(m.first) + " to " + isoDate(m.last) +
           ")";
  };
  std::vector<ComparedQuantity> quantities = compareSummaries(a, b);
  for (ComparedQuantity& q :
       compareExtraQuantities(observed, generated, o.generated, o.extras, o.series.summary.minimumValues))
    quantities.push_back(std::move(q));
  ValidationResults validation = validateSeries(observed, generated);
  std::string observedName = describe(observed, a), generatedName = describe(generated, b);
  const TemperatureComparison temperatures = compareTemperatures(observed, generated);
  const RainfallComparison rainfall = compareRainfall(observed, generated);
  std::string csv =
      formatComparisonCsv(quantities) + formatObservedCountCsvRows(a, b) + formatValidationCsvRows(validation) +
      formatTemperatureCsvRows(temperatures) + formatRainfallCsvRows(rainfall);
  std::string svg = formatComparisonFigure(quantities, observedName, generatedName, &validation, &temperatures, &rainfall);
  report << "\n" << formatComparisonTable(quantities, observedName, generatedName) << formatValidationReport(validation)
         << formatTemperatureReport(temperatures) << formatRainfallReport(rainfall);
  std::string html;
  if (!o.htmlFile.empty()) {
    std::vector<std::string> command = {"kova-stats", "compare"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    html = formatHtmlReport({observed, generated, o.series.summary, quantities, validation, observedName, generatedName,
                             report.str(), {shellCommand(command)}, &rainfall});
  }
  // Every output is complete before the first is written.
  std::vector<std::string> written;
  if (o.reportFile.empty()) {
    out << report.str() << "\n";
  } else {
    writeFileAtomically(o.reportFile, report.str());
    written.push_back(o.reportFile);
  }
  for (const auto& [file, text] :
       {std::pair{&o.csvFile, &csv}, std::pair{&o.svgFile, &svg}, std::pair{&o.htmlFile, &html}}) {
    if (file->empty()) continue;
    writeFileAtomically(*file, *text);
    written.push_back(*file);
  }
  if (!written.empty()) {
    out << "wrote";
    for (size_t k = 0; k < written.size(); ++k)
      out << (k == 0 ? " " : k + 1 == written.size() ? " and " : ", ") << written[k];
    out << "\n";
  }
  return 0;
}

}  // namespace

const Subcommand kCompareCommand = {"compare",
                                    "observed against generated: monthly table, spells, tests, extremes",
                                    kCompareUsage, true, runCompare};

}  // namespace kova::stats
