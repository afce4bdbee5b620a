#include "tools/stats/export_columns.h"

#include <filesystem>

#include "textio/layout.h"
#include "tools/stats/input_lines.h"
#include "tools/stats/stats_error.h"

namespace kova::stats {

namespace {

int dayOfYear(const Date& date) {
  int day = date.day;
  for (int m = 1; m < date.month; ++m) day += daysInMonth(date.year, m);
  return day;
}

}  // namespace

ExtraColumn referenceEvapotranspirationColumn(const ExportStation& station, const Et0Options& options) {
  ExtraColumn c;
  c.csvName = "et0_mm";
  c.netcdfName = "et0";
  // CF counts evaporation as mass: 1 kg m-2 of water is 1 mm.
  c.standardName = "water_potential_evapotranspiration_amount";
  c.units = "kg m-2";
  c.cellMethods = "time: sum";
  c.longName = options.method == Et0Method::kFao56
                   ? "daily grass reference evapotranspiration, FAO-56 Penman-Monteith"
                   : "daily grass reference evapotranspiration, Hargreaves-Samani";
  c.decimals = 2;
  const DailyOutput& d = station.daily;
  const auto& tmax = d.column(DailyColumn::kTmax);
  const auto& tmin = d.column(DailyColumn::kTmin);
  const auto& radiation = d.column(DailyColumn::kRadiation);
  const auto& humidity = d.column(DailyColumn::kHumidity);
  const auto& wind = d.column(DailyColumn::kWindSpeed);
  for (size_t k = 0; k < d.dates.size(); ++k) {
    const int day = dayOfYear(d.dates[k]);
    if (!tmax[k] || !tmin[k]) {
      c.values.push_back(std::nullopt);
      continue;
    }
    const double hi = static_cast<double>(*tmax[k]), lo = static_cast<double>(*tmin[k]);
    if (options.method == Et0Method::kHargreaves) {
      c.values.push_back(hargreaves(hi, lo, solarDay(static_cast<double>(station.latitude), day).extraterrestrial));
      continue;
    }
    if (!radiation[k] || !humidity[k] || !wind[k]) {
      c.values.push_back(std::nullopt);
      continue;
    }
    Fao56Inputs in;
    in.latitude = static_cast<double>(station.latitude);
    in.elevation = static_cast<double>(station.elevation);
    in.dayOfYear = day;
    in.tmax = hi;
    in.tmin = lo;
    in.radiation = static_cast<double>(*radiation[k]);
    in.actualVapourPressure = vapourPressureFromMeanHumidity(static_cast<double>(*humidity[k]), hi, lo);
    in.windSpeed2m = windSpeedAt2m(static_cast<double>(*wind[k]), options.windHeight);
    c.values.push_back(penmanMonteith(in).et0);
  }
  return c;
}

std::string dailyExtraPath(const std::string& dlyPath) {
  std::filesystem::path p(dlyPath);
  const std::string extension = p.extension().string();
  const bool lower = !extension.empty() && extension == ".dly";
  p.replace_extension(lower ? ".xdy" : ".XDY");
  return p.string();
}

std::vector<ExtraColumn> readDailyExtraColumns(const std::string& dlyPath, const DailyOutput& daily) {
  const std::string path = dailyExtraPath(dlyPath);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return {};
  return parseDailyExtraColumns(path, readInputLines(path), daily);
}

std::vector<ExtraColumn> parseDailyExtraColumns(const std::string& source, const std::vector<std::string>& lines,
                                                const DailyOutput& daily) {
  std::vector<ExtraColumn> columns = {
      {"snowfall_mm", "snowfall", "lwe_thickness_of_snowfall_amount", "mm", "time: sum",
       "daily snowfall as water: precipitation of a day whose mean temperature is at or below 0 C", 2, {}},
      {"snow_water_mm", "snow_water", "lwe_thickness_of_surface_snow_amount", "mm", "time: point",
       "snow pack as water at the end of the day", 2, {}},
      // CF has snowmelt as a mass amount only; 1 kg m-2 is 1 mm of water.
      {"snowmelt_mm", "snowmelt", "surface_snow_melt_amount", "kg m-2", "time: sum", "daily snowmelt as water", 2,
       {}},
      {"ei", "ei", "", "1", "time: sum",
       "daily rainfall erosivity EI: storm energy times amount times peak half-hour intensity / 1000", 2, {}},
  };
  size_t record = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const int number = static_cast<int>(i) + 1;
    if (line.find_first_not_of(' ') == std::string::npos && i + 1 == lines.size()) break;
    if (line.size() != 50)
      throw inputError(source, number,
                       "record of " + std::to_string(line.size()) + " characters; a daily extra record has 50");
    if (record >= daily.dates.size())
      throw inputError(source, number, "more records than " + daily.source + " has days");
    Date date;
    int* parts[3] = {&date.year, &date.month, &date.day};
    for (size_t k = 0; k < 3; ++k) {
      std::int32_t v = 0;
      // kova writes the years after 9999 as asterisks, in this file as in
      // the daily one, whose reader has followed them on.
      if (k == 0 && line.compare(2, 4, "****") == 0 && daily.dates[record].year > 9999) {
        *parts[k] = daily.dates[record].year;
        continue;
      }
      if (!parseIntegerField(line.substr(2 + 4 * k, 4), v))
        throw inputError(source, number, "the date (columns 3-14) is not three numbers");
      *parts[k] = v;
    }
    if (date != daily.dates[record])
      throw inputError(source, number, "date " + isoDate(date) + " is not " + isoDate(daily.dates[record]) +
                                           ", the date of record " + std::to_string(record + 1) + " of " +
                                           daily.source);
    for (size_t c = 0; c < columns.size(); ++c) {
      const std::string field = line.substr(14 + 9 * c, 9);
      float v = 0.0f;
      if (field.find('*') != std::string::npos) {
        columns[c].values.push_back(std::nullopt);
      } else if (parseRealField(field, 2, v)) {
        columns[c].values.push_back(v);
      } else {
        throw inputError(source, number, "columns " + std::to_string(15 + 9 * c) + "-" + std::to_string(23 + 9 * c) +
                                             " are not a number: '" + field + "'");
      }
    }
    ++record;
  }
  if (record != daily.dates.size())
    throw inputError(source, static_cast<int>(lines.size()) + 1,
                     "the file ends after " + std::to_string(record) + " records; " + daily.source + " has " +
                         std::to_string(daily.dates.size()) + " days");
  return columns;
}

}  // namespace kova::stats
