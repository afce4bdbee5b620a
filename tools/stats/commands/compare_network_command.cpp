// kova-stats compare-network: a network's generated days against the
// observed ones, pair by pair and as areal means.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "tools/stats/analysis/comparison.h"
#include "tools/stats/analysis/network_dependence.h"
#include "tools/stats/base/staged_output.h"
#include "tools/stats/commands/option_table.h"
#include "tools/stats/commands/subcommand.h"
#include "tools/stats/figures/svg_plot.h"
#include "tools/stats/series/network_series.h"
#include "tools/stats/simulation/network_run.h"

namespace kova::stats {

namespace {

namespace fs = std::filesystem;

constexpr const char* kCompareNetworkUsage = R"(usage: kova-stats compare-network DIR --observed FILE.csv
                                   [--network FILE] [--units metric|tenths]
                                   [--figure FILE.svg] [--csv FILE.csv]

Compares the daily outputs RUN.DLY of a network run in DIR (the stations
of DIR/NETWORK.DAT, or of --network FILE) with the observed multi-station
CSV they were built from (as init-network reads it; a station matches the
run named after its STATION value). Prints, for every pair, the distance
and the observed and generated whole-year correlations of wet/dry days, of
the amounts' normal scores on days wet at both, and of the Tmax
anomalies, with the largest and median differences; and for the areal-mean
daily precipitation (days every station has a value) its mean and SD, the
fraction of days some station is wet, the fraction all are dry, and its
annual maxima (mean, 10- and 50-year Gumbel return levels).

Options:
  --observed FILE  the observed multi-station CSV (required)
  --network FILE   the network file in DIR (default NETWORK.DAT)
  --units U        metric (default) or tenths, as for init-network
  --figure FILE    an SVG figure: the three correlations against distance,
                   observed and generated
  --csv FILE       the pair table as CSV
)";

struct Options {
  std::string directory, observed, network = "NETWORK.DAT", figure, csv;
  GhcnUnits units = GhcnUnits::kMetric;
};

Options parse(const std::vector<std::string>& arguments) {
  Options o;
  const std::vector<std::string> positional = parseOptions(
      arguments, {textOption("--observed", o.observed), textOption("--network", o.network),
                  textOption("--figure", o.figure), textOption("--csv", o.csv),
                  valueOption("--units", [&o](const std::string& value) { o.units = parseGhcnUnits(value); })});
  if (positional.size() != 1) throw UsageError("compare-network needs one directory, DIR");
  o.directory = positional[0];
  if (o.observed.empty()) throw UsageError("compare-network needs --observed FILE.csv");
  return o;
}

struct PairRow {
  size_t a, b;
  double km;
  Correlation observed[3], generated[3];  // wet/dry, amount, Tmax anomaly
};

double largest(const std::vector<double>& x) { return x.empty() ? 0.0 : *std::max_element(x.begin(), x.end()); }
double median(std::vector<double> x) {
  if (x.empty()) return 0.0;
  std::sort(x.begin(), x.end());
  const size_t h = x.size() / 2;
  return x.size() % 2 ? x[h] : (x[h - 1] + x[h]) / 2.0;
}

std::string figureOf(const std::vector<PairRow>& rows, const std::string& title) {
  constexpr double kPanelWidth = 360, kPanelHeight = 300, kMargin = 30, kTop = 70;
  const double width = 2 * kMargin + 3 * kPanelWidth, height = kTop + kPanelHeight + kMargin;
  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                    fixed(width, 0) + "\" height=\"" + fixed(height, 0) + "\" viewBox=\"0 0 " + fixed(width, 0) + " " +
                    fixed(height, 0) + "\" font-family=\"DejaVu Sans, Arial, sans-serif\">\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  svg += "<text x=\"" + fixed(kMargin, 1) +
         "\" y=\"30\" font-size=\"20\" font-weight=\"bold\">Pairwise correlations against distance</text>\n";
  svg += "<text x=\"" + fixed(kMargin, 1) + "\" y=\"52\" font-size=\"12\" fill=\"#555555\">" + escapeXml(title) +
         ": observed (black, open) and generated (orange, filled)</text>\n";
  double farthest = 1.0;
  for (const PairRow& r : rows) farthest = std::max(farthest, r.km);
  const Axis km = niceAxis(0.0, farthest);
  const char* titles[] = {"Wet/dry days", "Amounts (normal scores)", "Tmax anomalies"};
  for (size_t v = 0; v < 3; ++v) {
    double low = 0.0;
    for (const PairRow& r : rows)
      for (const Correlation* c : {&r.observed[v], &r.generated[v]})
        if (!std::isnan(c->value)) low = std::min(low, c->value);
    const Axis y = niceAxis(low, 1.0);
    Panel panel{kMargin + static_cast<double>(v) * kPanelWidth, kTop, kPanelWidth - 20, kPanelHeight - 40, titles[v],
                "correlation of each pair", "distance, km", 0.0, km.high, y.low, y.high, ticksOf(km), ticksOf(y)};
    PlotSeries observed, generated;
    observed.colour = kObservedColour;
    observed.line = false;
    observed.filled = false;
    generated.colour = kGeneratedColour;
    generated.line = false;
    for (const PairRow& r : rows) {
      if (!std::isnan(r.observed[v].value)) observed.points.emplace_back(r.km, r.observed[v].value);
      if (!std::isnan(r.generated[v].value)) generated.points.emplace_back(r.km, r.generated[v].value);
    }
    drawPanel(svg, panel, {observed, generated});
  }
  return svg + "</svg>\n";
}

std::string shown(double v, const char* format) {
  char text[40];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

int runCompareNetwork(const std::vector<std::string>& arguments, std::ostream& out, std::ostream&) {
  const Options o = parse(arguments);
  const std::vector<std::string> runs = networkRunNames((fs::path(o.directory) / o.network).string());
  const NetworkSeries observedAll = readGhcnNetwork(o.observed, o.units);
  // The observed stations in the network's order.
  NetworkSeries observed = observedAll;
  observed.stations.clear();
  for (const std::string& run : runs) {
    auto it = std::find_if(observedAll.stations.begin(), observedAll.stations.end(),
                           [&](const NetworkSeries::Station& s) { return networkRunName(s.id) == run; });
    if (it == observedAll.stations.end())
      throw Stop(ExitStatus::kBadInput, o.observed + ": no station for the network's run " + run);
    observed.stations.push_back(*it);
  }
  const NetworkSeries generated = readNetworkOutputs(o.directory, runs);
  const size_t n = runs.size();
  std::vector<StationScores> os, gs;
  for (size_t k = 0; k < n; ++k) {
    os.push_back(scoresOf(observed, k));
    gs.push_back(scoresOf(generated, k));
  }
  std::vector<PairRow> rows;
  std::vector<double> errors[3];
  for (size_t a = 0; a < n; ++a)
    for (size_t b = a + 1; b < n; ++b) {
      const NetworkSeries::Station& sa = observed.stations[a];
      const NetworkSeries::Station& sb = observed.stations[b];
      PairRow r{a, b, distanceKm(sa.latitude, sa.longitude, sb.latitude, sb.longitude), {}, {}};
      r.observed[0] = wetDryCorrelation(observed, os[a], os[b], -1);
      r.generated[0] = wetDryCorrelation(generated, gs[a], gs[b], -1);
      r.observed[1] = amountCorrelation(observed, os[a], os[b], -1);
      r.generated[1] = amountCorrelation(generated, gs[a], gs[b], -1);
      r.observed[2] = anomalyCorrelation(observed, os[a], os[b], -1, true);
      r.generated[2] = anomalyCorrelation(generated, gs[a], gs[b], -1, true);
      for (size_t v = 0; v < 3; ++v)
        if (!std::isnan(r.observed[v].value) && !std::isnan(r.generated[v].value))
          errors[v].push_back(std::fabs(r.generated[v].value - r.observed[v].value));
      rows.push_back(r);
    }

  out << "network " << o.directory << ": " << n << " stations, " << rows.size() << " pairs; observed "
      << o.observed << "\n\npairwise correlations, whole year (observed / generated; days: observed sample)\n"
      << "  run a                run b                     km   wet/dry days  wet/dry obs   gen    amount obs   gen"
         "   Tmax obs   gen\n";
  std::string csv = "run_a,run_b,distance_km,wet_dry_days,wet_dry_observed,wet_dry_generated,amount_days,"
                    "amount_observed,amount_generated,tmax_days,tmax_observed,tmax_generated\n";
  for (const PairRow& r : rows) {
    char line[240];
    std::snprintf(line, sizeof line, "  %-20s %-20s %7.1f  %12ld  %7.3f %6.3f  %10.3f %6.3f  %8.3f %6.3f\n",
                  runs[r.a].c_str(), runs[r.b].c_str(), r.km, r.observed[0].days, r.observed[0].value,
                  r.generated[0].value, r.observed[1].value, r.generated[1].value, r.observed[2].value,
                  r.generated[2].value);
    out << line;
    csv += runs[r.a] + "," + runs[r.b] + "," + shown(r.km, "%.1f");
    for (size_t v = 0; v < 3; ++v)
      csv += "," + std::to_string(r.observed[v].days) + "," + shown(r.observed[v].value, "%.4f") + "," +
             shown(r.generated[v].value, "%.4f");
    csv += "\n";
  }
  const char* names[] = {"wet/dry", "amounts", "Tmax anomalies"};
  out << "\ndifferences generated - observed, absolute:\n";
  for (size_t v = 0; v < 3; ++v) {
    char line[160];
    std::snprintf(line, sizeof line, "  %-15s largest %.4f, median %.4f\n", names[v], largest(errors[v]),
                  median(errors[v]));
    out << line;
  }

  const ArealStatistics ao = arealStatistics(observed), ag = arealStatistics(generated);
  auto percent = [](double g, double x) { return x != 0 ? 100.0 * (g - x) / x : 0.0; };
  char text[1200];
  std::snprintf(text, sizeof text,
                "\nareal-mean daily precipitation (days every station has a value: observed %ld, generated %ld)\n"
                "                         observed  generated  difference\n"
                "  mean, mm               %8.3f   %8.3f   %+7.1f%%\n"
                "  SD, mm                 %8.3f   %8.3f   %+7.1f%%\n"
                "  some station wet       %8.4f   %8.4f   %+7.1f%%\n"
                "  every station dry      %8.4f   %8.4f   %+7.1f%%\n"
                "  mean annual maximum    %8.2f   %8.2f   %+7.1f%%   (%zu and %zu years)\n"
                "  10-year return level   %8.2f   %8.2f   %+7.1f%%\n"
                "  50-year return level   %8.2f   %8.2f   %+7.1f%%\n",
                ao.days, ag.days, ao.mean, ag.mean, percent(ag.mean, ao.mean), ao.sd, ag.sd, percent(ag.sd, ao.sd),
                ao.anyWetFraction, ag.anyWetFraction, percent(ag.anyWetFraction, ao.anyWetFraction), ao.allDryFraction,
                ag.allDryFraction, percent(ag.allDryFraction, ao.allDryFraction), ao.meanAnnualMaximum,
                ag.meanAnnualMaximum, percent(ag.meanAnnualMaximum, ao.meanAnnualMaximum), ao.annualMaxima.size(),
                ag.annualMaxima.size(), ao.returnLevel10, ag.returnLevel10, percent(ag.returnLevel10, ao.returnLevel10),
                ao.returnLevel50, ag.returnLevel50, percent(ag.returnLevel50, ao.returnLevel50));
  out << text;
  if (!o.csv.empty()) writeFileAtomically(o.csv, csv);
  if (!o.figure.empty()) writeFileAtomically(o.figure, figureOf(rows, o.directory + " against " + o.observed));
  return 0;
}

}  // namespace

const Subcommand kCompareNetworkCommand = {"compare-network",
                                           "a network run against its observed stations: pairs and areal means",
                                           kCompareNetworkUsage, false, runCompareNetwork};

}  // namespace kova::stats
