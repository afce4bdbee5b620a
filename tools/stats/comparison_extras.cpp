#include "tools/stats/comparison_extras.h"

#include <array>
#include <cmath>
#include <filesystem>
#include <map>

#include "tools/stats/daily_output.h"
#include "tools/stats/export.h"
#include "tools/stats/export_columns.h"
#include "tools/stats/stats_error.h"

namespace kova::stats {

namespace {

int dayOfYear(const Date& date) {
  int day = date.day;
  for (int m = 1; m < date.month; ++m) day += daysInMonth(date.year, m);
  return day;
}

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

// Mean total of each calendar month over the series' complete months.
MonthlyField monthlyTotals(const DailyOutput& daily, const ExtraColumn& column) {
  std::map<std::pair<int, int>, std::pair<double, int>> months;  // (year, month): total, days
  for (size_t k = 0; k < daily.dates.size(); ++k) {
    auto& [total, days] = months[{daily.dates[k].year, daily.dates[k].month}];
    if (column.values[k]) total += *column.values[k];
    days += column.values[k] ? 1 : 0;
  }
  std::array<double, 12> sum{};
  std::array<int, 12> count{};
  for (const auto& [key, value] : months) {
    if (value.second != daysInMonth(key.first, key.second)) continue;
    sum[static_cast<size_t>(key.second - 1)] += value.first;
    ++count[static_cast<size_t>(key.second - 1)];
  }
  MonthlyField field;
  for (int m = 1; m <= 12; ++m)
    if (count[static_cast<size_t>(m - 1)] > 0)
      field[m] = static_cast<float>(sum[static_cast<size_t>(m - 1)] / count[static_cast<size_t>(m - 1)]);
  return field;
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
      station = readExportStation(generatedPath);
    } catch (const StatsError& e) {
      if (hasExtraFile || !o.latitude || !o.elevation)
        throw StatsError(std::string(e.what()) +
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
    const std::vector<ExtraColumn> columns = readDailyExtraColumns(generatedPath, station->daily);
    const struct {
      const char* label;
      const char* description;
      size_t column;
    } rows[] = {{"SNOW", "mean monthly snowfall as water (generated only), mm", 0},
                {"MELT", "mean monthly snowmelt (generated only), mm", 2},
                {"EI", "mean monthly rainfall erosivity EI (generated only)", 3}};
    for (const auto& r : rows)
      quantities.push_back(ComparedQuantity{r.label, r.description, true, 1, MonthlyField{},
                                            monthlyTotals(station->daily, columns[r.column])});
  }
  return quantities;
}

}  // namespace kova::stats
