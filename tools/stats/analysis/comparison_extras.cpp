#include "tools/stats/analysis/comparison_extras.h"

#include <array>
#include <cmath>
#include <filesystem>
#include <map>

#include "textio/stop.h"
#include "tools/stats/analysis/export_columns.h"
#include "tools/stats/series/daily_output.h"
#include "tools/stats/series/export.h"

namespace kova::stats {

namespace {

// Mean daily ET0 of each month, over every day that has one.
MonthlyField monthlyEt0(const ObservedSeries& s, Et0Method method, double latitude, double elevation,
                        double windHeight, int minimumValues) {
  std::array<double, 12> sum{};
  std::array<int, 12> count{};
  for (const ObservedDay& d : s.days) {
    const std::optional<double> et0 = dayEt0(d, method, latitude, elevation, windHeight);
    if (!et0) continue;
    sum[static_cast<size_t>(d.date.month - 1)] += *et0;
    ++count[static_cast<size_t>(d.date.month - 1)];
  }
  MonthlyField field;
  for (int m = 1; m <= 12; ++m)
    if (count[static_cast<size_t>(m - 1)] >= minimumValues && count[static_cast<size_t>(m - 1)] > 0)
      field[m] = static_cast<float>(sum[static_cast<size_t>(m - 1)] / count[static_cast<size_t>(m - 1)]);
  return field;
}

// Mean total of each calendar month over the series' complete months, of
// each of the station's extra columns `columns`, in one pass over the
// records (they come in date order: one month is summed at a time).
std::vector<MonthlyField> monthlyTotals(const ExportStation& station, const std::vector<size_t>& columns) {
  std::vector<std::array<double, 12>> sum(columns.size());
  std::vector<std::array<int, 12>> count(columns.size());
  std::vector<double> total(columns.size());
  std::vector<int> days(columns.size());
  std::optional<std::pair<int, int>> month;  // (year, month) being summed
  auto close = [&]() {
    if (!month) return;
    for (size_t c = 0; c < columns.size(); ++c) {
      if (days[c] == daysInMonth(month->first, month->second)) {
        sum[c][static_cast<size_t>(month->second - 1)] += total[c];
        ++count[c][static_cast<size_t>(month->second - 1)];
      }
      total[c] = 0.0;
      days[c] = 0;
    }
  };
  const std::unique_ptr<ExportRecords> records = station.records();
  DailyRecord r;
  while (records->next(r)) {
    if (!month || *month != std::pair<int, int>(r.date.year, r.date.month)) {
      close();
      month = std::pair<int, int>(r.date.year, r.date.month);
    }
    for (size_t c = 0; c < columns.size(); ++c) {
      const std::optional<double>& v = records->extra(columns[c]);
      if (v) total[c] += *v;
      days[c] += v ? 1 : 0;
    }
  }
  close();
  std::vector<MonthlyField> fields(columns.size());
  for (size_t c = 0; c < columns.size(); ++c)
    for (int m = 1; m <= 12; ++m)
      if (count[c][static_cast<size_t>(m - 1)] > 0)
        fields[c][m] = static_cast<float>(sum[c][static_cast<size_t>(m - 1)] / count[c][static_cast<size_t>(m - 1)]);
  return fields;
}

}  // namespace

std::optional<double> dayEt0(const ObservedDay& d, Et0Method method, double latitude, double elevation,
                             double windHeight) {
  if (!d.tmax || !d.tmin) return std::nullopt;
  const double tmax = static_cast<double>(*d.tmax), tmin = static_cast<double>(*d.tmin);
  const int day = dayOfYear(d.date);
  const SolarDay sun = solarDay(latitude, day);
  if (method == Et0Method::kHargreaves) return hargreaves(tmax, tmin, sun.extraterrestrial);
  Fao56Inputs in;
  in.latitude = latitude;
  in.elevation = elevation;
  in.dayOfYear = day;
  in.tmax = tmax;
  in.tmin = tmin;
  in.radiation = d.radiation ? static_cast<double>(*d.radiation)
                             : 0.16 * std::sqrt(std::max(0.0, tmax - tmin)) * sun.extraterrestrial;
  if (d.humidity) in.actualVapourPressure = vapourPressureFromMeanHumidity(static_cast<double>(*d.humidity), tmax, tmin);
  else if (d.dewPoint) in.actualVapourPressure = saturationVapourPressure(static_cast<double>(*d.dewPoint));
  else in.actualVapourPressure = saturationVapourPressure(tmin);
  in.windSpeed2m = d.windSpeed ? windSpeedAt2m(static_cast<double>(*d.windSpeed), windHeight) : 2.0;
  return penmanMonteith(in).et0;
}

std::vector<ComparedQuantity> compareExtraQuantities(const ObservedSeries& observed, const ObservedSeries& generated,
                                                     const std::string& generatedPath,
                                                     const CompareExtraOptions& o, int minimumValues) {
  std::vector<ComparedQuantity> quantities;
  const bool hasExtraFile = std::filesystem::is_regular_file(dailyExtraPath(generatedPath));
  std::optional<ExportStation> station;
  if (hasExtraFile || (o.et0 && (!o.latitude || !o.elevation))) {
    try {
      station = scanExportStation(generatedPath);
    } catch (const Stop& e) {
      if (hasExtraFile || !o.latitude || !o.elevation)
        throw Stop(ExitStatus::kBadInput,
                   std::string(e.what()) +
                       (o.et0 ? " (--et0 needs the station's --latitude and --elevation when the generated file "
                                "has no station trailer)"
                              : ""));
    }
  }
  if (o.et0) {
    const double latitude = o.latitude ? *o.latitude : static_cast<double>(station->latitude);
    const double elevation = o.elevation ? *o.elevation : static_cast<double>(station->elevation);
    quantities.push_back(ComparedQuantity{
        "ET0",
        *o.et0 == Et0Method::kFao56 ? "mean daily reference evapotranspiration (FAO-56 Penman-Monteith), mm"
                                    : "mean daily reference evapotranspiration (Hargreaves-Samani), mm",
        false, 2, monthlyEt0(observed, *o.et0, latitude, elevation, o.windHeight, minimumValues),
        monthlyEt0(generated, *o.et0, latitude, elevation, o.windHeight, minimumValues)});
  }
  if (hasExtraFile) {
    addDailyExtraColumns(*station);
    const struct {
      const char* label;
      const char* description;
      size_t column;
    } rows[] = {{"SNOW", "mean monthly snowfall as water (generated only), mm", 0},
                {"MELT", "mean monthly snowmelt (generated only), mm", 2},
                {"EI", "mean monthly rainfall erosivity EI (generated only)", 3}};
    std::vector<size_t> columns;
    for (const auto& r : rows) columns.push_back(r.column);
    const std::vector<MonthlyField> totals = monthlyTotals(*station, columns);
    for (size_t k = 0; k < columns.size(); ++k)
      quantities.push_back(ComparedQuantity{rows[k].label, rows[k].description, true, 1, MonthlyField{}, totals[k]});
  }
  return quantities;
}

}  // namespace kova::stats
