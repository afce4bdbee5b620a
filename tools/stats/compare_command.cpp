// kova-stats compare: observed against generated, month by month.
#include "tools/stats/comparison.h"
#include "tools/stats/series_options.h"
#include "tools/stats/station_files.h"
#include "tools/stats/subcommand.h"

namespace kova::stats {

namespace {

constexpr const char* kCompareUsage = R"(usage: kova-stats compare OBSERVED GENERATED [--csv FILE] [--svg FILE]
       kova-stats --compare OBSERVED GENERATED [--csv FILE] [--svg FILE]

Prints observed and generated monthly statistics side by side with their
differences, and writes them as CSV and as an SVG figure.

Options:
  --csv FILE         comparison CSV to write (default comparison.csv)
  --svg FILE         comparison figure to write (default comparison.svg)
)";

struct CompareOptions {
  std::string observed, generated;
  std::string csvFile = "comparison.csv";
  std::string svgFile = "comparison.svg";
  SeriesOptions series;
};

CompareOptions parseCompare(const std::vector<std::string>& arguments) {
  CompareOptions o;
  std::vector<std::string> inputs;
  ArgumentCursor cursor(arguments);
  while (!cursor.done()) {
    const std::string& a = cursor.next();
    if (a == "--csv") o.csvFile = cursor.value(a);
    else if (a == "--svg") o.svgFile = cursor.value(a);
    else if (takeSeriesOption(a, cursor, o.series)) continue;
    else if (looksLikeOption(a)) throw UsageError("unknown option " + a);
    else inputs.push_back(a);
  }
  if (inputs.size() != 2) throw UsageError("compare needs two files, OBSERVED and GENERATED");
  o.observed = inputs[0];
  o.generated = inputs[1];
  return o;
}

int runCompare(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  const CompareOptions o = parseCompare(arguments);
  ObservedSeries observed = readObservedSeries(o.observed, o.series.format);
  ObservedSeries generated = readObservedSeries(o.generated, o.series.format);
  reportSeries(observed, out);
  reportSeries(generated, out);
  MonthlySummary a = summarizeMonthly(observed, o.series.summary);
  MonthlySummary b = summarizeMonthly(generated, o.series.summary);
  reportSummaryWarnings(o.observed, a, err);
  reportSummaryWarnings(o.generated, b, err);
  auto describe = [](const ObservedSeries& s, const MonthlySummary& m) {
    return s.source + " (" + std::to_string(m.daysUsed) + " days, " + isoDate(m.first) + " to " + isoDate(m.last) +
           ")";
  };
  std::vector<ComparedQuantity> quantities = compareSummaries(a, b);
  std::string observedName = describe(observed, a), generatedName = describe(generated, b);
  std::string csv = formatComparisonCsv(quantities);
  std::string svg = formatComparisonFigure(quantities, observedName, generatedName);
  out << "\n" << formatComparisonTable(quantities, observedName, generatedName);
  writeFileAtomically(o.csvFile, csv);
  writeFileAtomically(o.svgFile, svg);
  out << "\nwrote " << o.csvFile << " and " << o.svgFile << "\n";
  return 0;
}

}  // namespace

const Subcommand kCompareCommand = {"compare", "observed against generated: monthly table, CSV and SVG figure",
                                    kCompareUsage, true, runCompare};

}  // namespace kova::stats
