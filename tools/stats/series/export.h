#pragma once

#include <array>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "records/realization.h"
#include "tools/stats/series/daily_output.h"

namespace kova::stats {

// A daily column written besides the .DLY's: reference evapotranspiration
// (export --et0) or one of the daily extra file's (kova --daily-extra).
// Its values come a record at a time from the station's ExtraValues.
struct ExtraColumn {
  std::string csvName, netcdfName;
  std::string standardName;  // CF standard name; empty where CF has none
  std::string units, cellMethods, longName;
  int decimals = 2;
};

// The values of some extra columns, in step with the .DLY's records, so
// that no column is ever held whole.
class ExtraValues {
 public:
  virtual ~ExtraValues() = default;
  // Appends the columns' values of `record`, the .DLY's next record (empty
  // where unknown). Throws Stop naming the file and line when the
  // source does not match the .DLY.
  virtual void next(const DailyRecord& record, std::vector<std::optional<double>>& values) = 0;
  // After the .DLY's last record; throws when the source goes on.
  virtual void finish() {}
};
// Opens the values from the first record, once for each pass.
using ExtraSource = std::function<std::unique_ptr<ExtraValues>()>;

struct ExportStation;

// A station's records with its extra columns' values, one record at a
// time.
class ExportRecords {
 public:
  // Without `extras` the extra columns are left unread (a pass that needs
  // only the dates or the .DLY's values).
  explicit ExportRecords(const ExportStation& station, bool extras = true);

  bool next(DailyRecord& record);
  // Extra column `column`'s value (station.extras[column]) of the record
  // read last.
  const std::optional<double>& extra(size_t column) const { return extras_[column]; }
  const std::string& source() const { return reader_.source(); }

 private:
  DailyRecordReader reader_;
  std::vector<std::unique_ptr<ExtraValues>> sources_;
  std::vector<std::optional<double>> extras_;
  bool ended_ = false;
};

// One .DLY file with the station it belongs to. The records stay in the
// file: every writer reads them again one at a time (records()), with the
// extra columns computed or read beside them, so that an export takes the
// same memory for ten years as for ten thousand.
struct ExportStation {
  std::string name;  // the run name
  float latitude = 0.0f, longitude = 0.0f, elevation = 0.0f;  // degrees north, degrees east, metres
  std::string positionSource;  // where the name and position were found
  std::string path;            // the .DLY file
  long days = 0;               // its records
  Date first, last;            // their first and last dates
  bool hasTrailer = false;     // the position came from its station trailer
  std::vector<ExtraColumn> extras;  // in the order they are written, after the .DLY's columns
  // Where their values come from, in the same order: each source gives
  // the next of `extras`' columns.
  std::vector<ExtraSource> extraSources;

  // The file's records from the first. Throws Stop as
  // DailyRecordReader does (the file may have changed since it was read).
  std::unique_ptr<ExportRecords> records(bool extraColumns = true) const {
    return std::make_unique<ExportRecords>(*this, extraColumns);
  }
  // The record of the file's run (the run named as the file) in the
  // KOVARUN.DAT beside it, when there is one: the working directory (as an
  // absolute path), the station numbers, the realization and the site
  // file's station name.
  struct RunRecord {
    std::string directory;
    int site = 0, statistics = 0, wind = 0;
    std::optional<Realization> realization;
    std::string stationName;
  };
  std::optional<RunRecord> run;
};

// Reads a .DLY file through once, checking every record, and finds its
// station: the name, latitude, longitude and elevation of the station
// trailer (day 15 of the first year), or, when the file has none (a run
// that started after 15 January), those of the site file of the run of the
// same name in the working directory that holds the file (KOVARUN.DAT,
// KOVAFILE.DAT, the site list). Throws Stop when neither is there.
// The annual mean of a station's monthly mean temperatures and their range
// (the warmest month's minus the coldest's), as APSIM's tav and amp and
// DSSAT's TAV and AMP are defined, from each month's sum and count of daily
// (Tmax + Tmin) / 2; a month without a day is left out, and without any
// month both are NaN.
struct AnnualTemperatureTerms {
  double average, amplitude;
};
AnnualTemperatureTerms annualTemperatureTerms(const std::array<double, 12>& sum, const std::array<double, 12>& count);

ExportStation scanExportStation(const std::string& path);

// Where the writers put their bytes, a piece at a time: a StagedOutput, or
// a string.
using ExportSink = std::function<void(std::string_view)>;

// Whether the files are the members of one ensemble: two or more, of runs
// of one working directory with the same site, statistics and wind
// numbers, each naming a realization of 1 or more of one stream family,
// no two the same. Such files are realizations of one station, not
// stations.
bool isEnsemble(const std::vector<ExportStation>& stations);

// How each column of a .DLY file is exported.
struct ExportVariable {
  DailyColumn column;
  const char* csvName;        // column name with its unit
  const char* netcdfName;
  const char* standardName;   // CF standard name
  const char* units;          // UDUNITS
  const char* cellMethods;    // CF cell_methods over the day
  const char* longName;
};
// In export order: precipitation, maximum and minimum temperature,
// radiation, relative humidity, wind speed.
const std::vector<ExportVariable>& exportVariables();

// CSV with LF line ends: an ISO date column (after a station column when
// there are several files), then one column per variable with its unit in
// the name. Values are the .DLY's text; a field of asterisks is empty.
// The extra columns follow, empty where a value is unknown (their names
// are those of the first station).
void writeExportCsv(const std::vector<ExportStation>& stations, const ExportSink& sink);
std::string formatExportCsv(const std::vector<ExportStation>& stations);  // the same as one string

// An APSIM weather file (.met) of one station, LF line ends: the
// [weather.met.weather] section, latitude, longitude, tav (the mean of the
// twelve monthly mean temperatures, (tmax + tmin) / 2 over all years) and
// amp (the largest monthly mean less the smallest), then the columns year,
// day (of the year), radn, maxt, mint and rain with the .DLY's values.
// Throws Stop for a field kova wrote as asterisks: the format has no
// missing values.
// Reads the records twice: the summary comes before the columns.
void writeApsimMet(const ExportStation& station, const ExportSink& sink);
std::string formatApsimMet(const ExportStation& station);  // the same as one string

}  // namespace kova::stats
