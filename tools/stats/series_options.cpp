#include "tools/stats/series_options.h"

#include "tools/stats/station_files.h"
#include "tools/stats/subcommand.h"

namespace kova::stats {

bool takeSeriesOption(const std::string& option, ArgumentCursor& cursor, SeriesOptions& options) {
  if (option == "--format") {
    const std::string& f = cursor.value(option);
    if (f == "csv") options.format = InputFormat::kCsv;
    else if (f == "daily") options.format = InputFormat::kDailyFixed;
    else if (f == "detect") options.format = InputFormat::kDetect;
    else throw UsageError("--format takes csv, daily or detect, not '" + f + "'");
    return true;
  }
  if (option == "--min-values") {
    options.summary.minimumValues = parseWholeOption(option, cursor.value(option), 1);
    return true;
  }
  return false;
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

void reportSummaryWarnings(const std::string& source, const MonthlySummary& summary, std::ostream& err) {
  for (const std::string& w : summary.warnings) err << "kova-stats: warning: " << source << ": " << w << "\n";
}

}  // namespace kova::stats
