#include "tools/stats/commands/series_options.h"

#include <cstdio>
#include <iterator>
#include <vector>

#include "tools/stats/commands/subcommand.h"
#include "tools/stats/simulation/station_files.h"

namespace kova::stats {

void addSeriesOptions(OptionTable& table, SeriesOptions& options) {
  table.push_back(valueOption("--format", [&options](const std::string& f) {
    if (f == "csv") options.format = InputFormat::kCsv;
    else if (f == "daily") options.format = InputFormat::kDailyFixed;
    else if (f == "detect") options.format = InputFormat::kDetect;
    else throw UsageError("--format takes csv, daily or detect, not '" + f + "'");
  }));
  table.push_back(wholeOption("--min-values", options.summary.minimumValues, 1));
}

void reportSeries(const ObservedSeries& s, std::ostream& out) {
  const SkipCounts& k = s.skipped;
  out << s.source << ": " << s.days.size() << " dated days from " << isoDate(s.days.front().date) << " to "
      << isoDate(s.days.back().date) << "; rows without a date skipped: " << k.rowsWithoutDate
      << "; missing values skipped: precipitation " << k.precipitation << ", temperature " << k.temperature
      << " (and " << k.inconsistentTemperature << " days with minimum above maximum), wind " << k.windSpeed;
  if (s.hasRadiation) out << ", radiation " << k.radiation;
  if (s.hasHumidity || s.hasDewPoint) out << ", humidity " << k.humidity;
  out << "\n";
  for (const std::string& note : s.notes) out << s.source << ": " << note << "\n";
}

void fillMissingWindWithWarning(const std::string& source, MonthlySummary& summary, std::ostream& err) {
  const int filled = fillMissingWind(summary);
  if (filled == 12)
    err << "kova-stats: warning: " << source << ": no wind speeds; every month gets " << kDefaultWindSpeed
        << " m/s, a placeholder, not an estimate for the station\n";
  else if (filled > 0)
    err << "kova-stats: warning: " << source << ": " << filled << " months without enough wind speeds get "
        << kDefaultWindSpeed << " m/s, a placeholder, not an estimate for the station\n";
}

std::string formatObservedCounts(const std::string& source, const MonthlySummary& summary) {
  using Counts = MonthlySummary::ObservedCounts;
  struct Column {
    const char* name;
    long Counts::*count;
  };
  const Column all[] = {{"TMX,SDMX", &Counts::tmax},          {"TMN,SDMN", &Counts::tmin},
                        {"PRCP,DAYP", &Counts::precipitation}, {"SDRF,SKRF", &Counts::wetDays},
                        {"PWD,PWW", &Counts::transitions},     {"RAD", &Counts::radiation},
                        {"RH", &Counts::humidity},             {"DEWPT", &Counts::dewPoint},
                        {"WSPD", &Counts::wind},               {"DIR", &Counts::directions}};
  std::vector<Column> shown;
  for (size_t k = 0; k < std::size(all); ++k) {
    bool any = k < 5;  // the temperatures and precipitation are always shown
    for (int m = 1; m <= 12; ++m) any = any || summary.counts[m].*all[k].count > 0;
    if (any) shown.push_back(all[k]);
  }
  char text[32];
  std::string out = source + ": observed values behind each month's means and deviations (DAYS: the days of the "
                             "months the series reaches; SDRF,SKRF over wet days; PWD,PWW over pairs of days both "
                             "observed)\nMONTH     DAYS";
  for (const Column& c : shown) {
    std::snprintf(text, sizeof text, " %10s", c.name);
    out += text;
  }
  out += "\n";
  for (int m = 1; m <= 12; ++m) {
    std::snprintf(text, sizeof text, "%-5s %8ld", monthName(m), summary.counts[m].calendarDays);
    out += text;
    for (const Column& c : shown) {
      std::snprintf(text, sizeof text, " %10ld", summary.counts[m].*c.count);
      out += text;
    }
    out += "\n";
  }
  return out;
}

void reportSummaryWarnings(const std::string& source, const MonthlySummary& summary, std::ostream& err) {
  for (const std::string& w : summary.warnings) err << "kova-stats: warning: " << source << ": " << w << "\n";
}

}  // namespace kova::stats
