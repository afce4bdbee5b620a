/*
 * Finds the station behind a .DLY file and writes its records as CSV or as an APSIM .met file.
 * scanExportStation reads the file through once, looks up its run, and takes the position from the
 * trailer or else from the site file. The writers then read the records again through
 * ExportRecords, which moves the sources of the extra columns on in step with the .DLY. Output
 * leaves in pieces through a sink, and the format functions collect the same pieces in a string.
 * isEnsemble compares the run records that the scan has filled in.
 */
#include "tools/stats/series/export.h"

#include <algorithm>
#include <cmath>
#include <array>
#include <cstdio>
#include <filesystem>

#include "formats/list_files.h"
#include "formats/site_file.h"
#include "textio/layout.h"
#include "textio/stop.h"
#include "tools/stats/base/input_lines.h"
#include "tools/stats/series/working_directory.h"

namespace kova::stats {

namespace {

namespace fs = std::filesystem;

// A bare file name has no parent path, so "A.DLY" gives "." and "out/A.DLY" gives "out".
std::string directoryOf(const std::string& path) {
  const fs::path dlyPath(path);
  return dlyPath.has_parent_path() ? dlyPath.parent_path().string() : std::string(".");
}

// The record of the run that wrote `path` (the run named as the file) in
// the KOVARUN.DAT beside it. Control files that cannot be read give none:
// the position may still come from the file's trailer.
std::optional<RunEntry> runOfFile(const std::string& path) {
  const std::string directory = directoryOf(path);
  const std::string run = fs::path(path).stem().string();
  std::error_code ec;
  // The error_code form answers false for a file that cannot be reached instead of throwing. Both
  // files are asked for because siteFileOf reads the file list next.
  if (!fs::is_regular_file(fs::path(directory) / kRunControlFileName, ec) ||
      !fs::is_regular_file(fs::path(directory) / kFileListFileName, ec))
    return std::nullopt;
  // The name must match the file's stem exactly, and the first such run is taken.
  for (const RunEntry& r : readRunControl(directory))
    if (r.name == run) return r;
  return std::nullopt;
}

// Goes from the file list to the site list to the entry with the run's site number; nothing is
// returned when the list has no such entry. Entries are relative to the working directory, though
// joining with an absolute path gives that path alone.
std::optional<std::string> siteFileOf(const std::string& directory, const RunEntry& r) {
  const ListNames lists = readFileList(directory);
  const auto site = findEntry(readStationList((fs::path(directory) / lists.site).string()), r.site);
  if (!site) return std::nullopt;
  return (fs::path(directory) / *site).string();
}

std::string trimmed(const std::string& s) {
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The site file's position from the working directory that holds `path`.
bool positionFromSiteFile(const std::string& path, ExportStation& s) {
  // False means that no run or no site entry was found, while a site file that is too short or has
  // an unreadable field throws. The station is changed only after all the fields have been read.
  const std::string directory = directoryOf(path);
  const std::string run = fs::path(path).stem().string();
  if (const std::optional<RunEntry> r = runOfFile(path)) {
    const std::optional<std::string> site = siteFileOf(directory, *r);
    if (!site) return false;
    const std::string& siteFile = *site;
    const std::vector<std::string> lines = readInputLines(siteFile);
    constexpr int kLine = site_file::kCoordinatesLine;
    if (lines.size() < static_cast<size_t>(kLine))
      throw Stop::atLine(ExitStatus::kBadInput, siteFile, static_cast<int>(lines.size()) + 1,
                         "the site file ends before line " + std::to_string(kLine));
    auto value = [&](site_file::CoordinateField field) {
      const FieldColumns columns = site_file::columnsOf(field);
      const std::string f(columns.in(lines[kLine - 1]));
      float v = 0.0f;
      if (!parseRealField(f, 2, v))
        throw Stop::atLine(ExitStatus::kBadInput, siteFile, kLine,
                           "columns " + std::to_string(columns.first) + "-" + std::to_string(columns.last()) +
                               " are not a number: '" + f + "'");
      return v;
    };
    // In the order of the line, so that the first field that cannot be read is the one named.
    const float latitude = value(site_file::CoordinateField::kLatitude);
    const float longitude = value(site_file::CoordinateField::kLongitude);
    // Read only to be checked; the number is dropped, but an unreadable field here still stops the
    // export.
    value(site_file::CoordinateField::kAlphaAdjustment);
    const float elevation = value(site_file::CoordinateField::kElevation);
    s.name = run;
    s.latitude = latitude;
    s.longitude = longitude;
    s.elevation = elevation;
    s.positionSource = "site file " + siteFile + " of run " + run;
    return true;
  }
  return false;
}

// The file's run record, for telling an ensemble's members from stations.
void findRunRecord(const std::string& path, ExportStation& s) {
  // Unlike the position, the run record is optional: a Stop on the way leaves it unset, and the
  // file can still be exported.
  std::optional<RunEntry> r;
  try {
    r = runOfFile(path);
  } catch (const Stop&) {
    return;  // the file is exported as a station of its own
  }
  if (!r) return;
  ExportStation::RunRecord record;
  std::error_code ec;
  // Brings different spellings of one directory, such as "a/../b" and "b", to the same text,
  // because isEnsemble compares the strings.
  record.directory = fs::weakly_canonical(fs::absolute(directoryOf(path)), ec).string();
  record.site = r->site;
  record.statistics = r->statistics;
  record.wind = r->wind;
  record.realization = r->realization;
  // A try block of its own, so that a site file that cannot be read costs only the station name
  // and not the whole run record.
  try {
    if (const std::optional<std::string> site = siteFileOf(directoryOf(path), *r)) {
      const std::vector<std::string> lines = readInputLines(*site);
      if (!lines.empty()) record.stationName = trimmed(lines[0]);
    }
  } catch (const Stop&) {
    // No station name: an ensemble of the file is named by its first run.
  }
  s.run = record;
}

}  // namespace

// Each source is opened afresh, so every pass starts at the first record. Without extras both
// vectors stay empty, and extra() must not be called.
ExportRecords::ExportRecords(const ExportStation& station, bool extras) : reader_(station.path) {
  if (!extras) return;
  for (const ExtraSource& open : station.extraSources) sources_.push_back(open());
  extras_.reserve(station.extras.size());
}

bool ExportRecords::next(DailyRecord& record) {
  // Keeps a call after the end from running finish() a second time.
  if (ended_) return false;
  if (!reader_.next(record)) {
    ended_ = true;
    // Reached only when the .DLY has been read to its end, so a pass given up earlier does not
    // find out whether a source goes on too long.
    for (const std::unique_ptr<ExtraValues>& s : sources_) s->finish();
    return false;
  }
  // The sources append in turn, and that order alone gives a value its column number: a first
  // source with one column fills 0, a second with two fills 1 and 2.
  extras_.clear();
  for (const std::unique_ptr<ExtraValues>& s : sources_) s->next(record, extras_);
  return true;
}

// Every month weighs the same however many days it has. With only January (sum 62, count 31) and
// July (sum 620, count 31) the means are 2 and 20, so the average is 11 and the amplitude 18.
AnnualTemperatureTerms annualTemperatureTerms(const std::array<double, 12>& sum, const std::array<double, 12>& count) {
  // The starting extremes lie far outside any temperature, so the first month with days replaces
  // both; a single month gives an amplitude of 0.
  double total = 0.0, months = 0.0, highest = -1e30, lowest = 1e30;
  for (size_t m = 0; m < 12; ++m) {
    if (count[m] == 0.0) continue;
    const double mean = sum[m] / count[m];
    total += mean;
    months += 1.0;
    highest = std::max(highest, mean);
    lowest = std::min(lowest, mean);
  }
  if (months == 0.0) return {std::nan(""), std::nan("")};
  return {total / months, highest - lowest};
}

ExportStation scanExportStation(const std::string& path) {
  ExportStation s;
  s.path = path;
  std::optional<DailyTrailer> t;
  {
    DailyRecordReader reader(path);
    DailyRecord r;
    while (reader.next(r)) {
      // The count is still 0 only at the first record, which sets the first date; the last date
      // moves on with every record.
      if (s.days++ == 0) s.first = r.date;
      s.last = r.date;
      if (r.trailer) t = r.trailer;
    }
  }
  // Looked up even when the trailer gives the position, because isEnsemble needs it.
  findRunRecord(path, s);
  // All three coordinates are needed. A trailer with one of them missing is passed over as a
  // whole, and the site file is tried instead.
  if (t && t->latitude && t->longitude && t->elevation) {
    s.hasTrailer = true;
    s.name = t->runName.empty() ? std::filesystem::path(path).stem().string() : t->runName;
    s.latitude = *t->latitude;
    s.longitude = *t->longitude;
    s.elevation = *t->elevation;
    s.positionSource = "station trailer of " + path;
    return s;
  }
  if (positionFromSiteFile(path, s)) return s;
  throw Stop(ExitStatus::kBadInput,
             path +
                 ": no station position: the file has no station trailer (its run started after 15 "
                 "January) and no run of that name in KOVARUN.DAT beside it leads to a site file");
}

// Depends only on the run records, so one file without a run or a realization makes the answer
// false for the whole list.
bool isEnsemble(const std::vector<ExportStation>& stations) {
  if (stations.size() < 2) return false;
  std::vector<std::int32_t> numbers;
  for (const ExportStation& s : stations) {
    // The first station goes through this test in the first round, so its run can be dereferenced
    // below for all the others.
    if (!s.run || !s.run->realization || s.run->realization->number < 1) return false;
    const ExportStation::RunRecord& first = *stations.front().run;
    const ExportStation::RunRecord& r = *s.run;
    if (r.directory != first.directory || r.site != first.site || r.statistics != first.statistics ||
        r.wind != first.wind || !first.realization || r.realization->family != first.realization->family)
      return false;
    numbers.push_back(r.realization->number);
  }
  // Sorting puts equal numbers side by side for adjacent_find. Gaps and order do not matter: 3, 1,
  // 7 pass, while 1, 2, 1 do not.
  std::sort(numbers.begin(), numbers.end());
  return std::adjacent_find(numbers.begin(), numbers.end()) == numbers.end();
}

const std::vector<ExportVariable>& exportVariables() {
  // Built on the first call and shared after that. Each entry names its .DLY column, so the order
  // here is free of the file's and sets the order of the CSV columns, in the heading and the rows
  // alike.
  static const std::vector<ExportVariable> kVariables = {
      {DailyColumn::kPrecipitation, "precipitation_mm", "precipitation", "lwe_thickness_of_precipitation_amount", "mm",
       "time: sum", "daily precipitation, rain and snow as water"},
      {DailyColumn::kTmax, "tmax_c", "tmax", "air_temperature", "degC", "time: maximum",
       "daily maximum air temperature"},
      {DailyColumn::kTmin, "tmin_c", "tmin", "air_temperature", "degC", "time: minimum",
       "daily minimum air temperature"},
      {DailyColumn::kRadiation, "radiation_mj_m2", "radiation",
       "integral_wrt_time_of_surface_downwelling_shortwave_flux_in_air", "MJ m-2", "time: sum",
       "daily solar radiation"},
      {DailyColumn::kHumidity, "relative_humidity_fraction", "relative_humidity", "relative_humidity", "1",
       "time: mean", "daily mean relative humidity"},
      {DailyColumn::kWindSpeed, "wind_speed_m_s", "wind_speed", "wind_speed", "m s-1", "time: mean",
       "daily mean wind speed"},
  };
  return kVariables;
}

namespace {

// Text with a comma or a quote is put in quotes and its own quotes are doubled: Hill, "A" becomes
// "Hill, ""A""".
std::string csvCell(const std::string& text) {
  if (text.find_first_of(",\"") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

// An unknown value gives an empty cell. Otherwise the column sets the rounding: 3.14159 with 2
// decimals is written 3.14.
std::string extraCell(const ExtraColumn& c, const std::optional<double>& value) {
  if (!value) return "";
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", c.decimals, *value);
  return text;
}

}  // namespace

// Needs at least one station, since the heading takes its extra columns from the first. The rows
// use each station's own extras, so these must agree in number and order for the cells to stand
// under their names.
void writeExportCsv(const std::vector<ExportStation>& stations, const ExportSink& sink) {
  const bool several = stations.size() > 1;
  std::string line = several ? "station,date" : "date";
  for (const ExportVariable& v : exportVariables()) line += std::string(",") + v.csvName;
  for (const ExtraColumn& c : stations.front().extras) line += "," + c.csvName;
  line += "\n";
  sink(line);
  DailyRecord r;
  for (const ExportStation& s : stations) {
    // Made once for each station with its comma, and empty for a single file, whose heading has no
    // station column either.
    const std::string station = several ? csvCell(s.name) + "," : std::string();
    const std::unique_ptr<ExportRecords> records = s.records();
    while (records->next(r)) {
      line = station;
      line += isoDate(r.date);
      for (const ExportVariable& v : exportVariables()) {
        line += ',';
        // The text and not the number, so the digits are those of the .DLY; a field of asterisks
        // leaves nothing between its commas.
        line += r.textOf(v.column);
      }
      for (size_t c = 0; c < s.extras.size(); ++c) line += "," + extraCell(s.extras[c], records->extra(c));
      line += '\n';
      sink(line);
    }
  }
}

std::string formatExportCsv(const std::vector<ExportStation>& stations) {
  std::string out;
  writeExportCsv(stations, [&](std::string_view bytes) { out.append(bytes); });
  return out;
}

void writeApsimMet(const ExportStation& s, const ExportSink& sink) {
  // Indexed by calendar month, so the Januaries of all years add up in element 0.
  std::array<double, 12> sum{}, count{};
  const DailyColumn columns[] = {DailyColumn::kRadiation, DailyColumn::kTmax, DailyColumn::kTmin,
                                 DailyColumn::kPrecipitation};
  DailyRecord r;
  {
    // The first pass is for the summary only, so the extra columns are not opened.
    const std::unique_ptr<ExportRecords> records = s.records(false);
    while (records->next(r)) {
      // Tested in the first pass, before anything goes to the sink, so a refused file leaves no
      // half-written output. Asterisks in humidity or wind speed do not matter, as those columns
      // are not written.
      for (DailyColumn c : columns)
        if (!r.value(c))
          throw Stop(ExitStatus::kBadInput,
                     records->source() + ": " + isoDate(r.date) +
                         ": a value kova wrote as asterisks (too wide for its field) cannot go into a .met file, "
                         "which has no missing values");
      const size_t m = static_cast<size_t>(r.date.month - 1);
      sum[m] +=
          (static_cast<double>(*r.value(DailyColumn::kTmax)) + static_cast<double>(*r.value(DailyColumn::kTmin))) / 2.0;
      count[m] += 1.0;
    }
  }
  const AnnualTemperatureTerms terms = annualTemperatureTerms(sum, count);
  // Holds only the fixed wording and four numbers. The station name and the source of the
  // position, which can be of any length, go straight into the string.
  char text[1024];
  std::string out = "[weather.met.weather]\n!station name = " + s.name + "\n!generated by kova; " + s.positionSource +
                    "\n";
  std::snprintf(text, sizeof text,
                "latitude = %.2f (DECIMAL DEGREES)\nlongitude = %.2f (DECIMAL DEGREES)\n"
                "tav = %.2f (oC) ! annual average ambient temperature\n"
                "amp = %.2f (oC) ! annual amplitude in mean monthly temperature\n",
                static_cast<double>(s.latitude), static_cast<double>(s.longitude), terms.average, terms.amplitude);
  out += text;
  out += "\nyear day radn maxt mint rain";
  for (const ExtraColumn& c : s.extras) out += " " + c.netcdfName;
  out += "\n() () (MJ/m^2) (oC) (oC) (mm)";
  // One kilogram of water on a square metre stands 1 mm deep, so the unit can change to mm while
  // the values stay as they are.
  for (const ExtraColumn& c : s.extras) out += c.units == "kg m-2" ? " (mm)" : " (" + c.units + ")";
  out += "\n";
  sink(out);
  // The second pass starts again at the first record, this time with the extra columns.
  const std::unique_ptr<ExportRecords> records = s.records();
  while (records->next(r)) {
    const Date& date = r.date;
    int day = date.day;
    // Adds the full months before this one to the day of the month: 1 March 2024 is 1 + 31 + 29 =
    // 61, and 1 March 2023 is 60.
    for (int m = 1; m < date.month; ++m) day += daysInMonth(date.year, m);
    out = std::to_string(date.year) + " " + std::to_string(day);
    for (DailyColumn c : columns) {
      out += ' ';
      out += r.textOf(c);
    }
    // An unknown extra value is written as -99 so that the row keeps its number of columns; an
    // empty cell would shift the ones after it in a file separated by blanks.
    for (size_t c = 0; c < s.extras.size(); ++c)
      out += " " + (records->extra(c) ? extraCell(s.extras[c], records->extra(c)) : std::string("-99"));
    out += '\n';
    sink(out);
  }
}

std::string formatApsimMet(const ExportStation& station) {
  std::string out;
  writeApsimMet(station, [&](std::string_view bytes) { out.append(bytes); });
  return out;
}

}  // namespace kova::stats
