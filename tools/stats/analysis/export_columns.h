#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/stats/analysis/reference_evapotranspiration.h"
#include "tools/stats/series/export.h"

namespace kova::stats {

// The columns export and compare add to a .DLY's: reference
// evapotranspiration computed from it, and those of the daily extra file
// (NAME.XDY) kova writes beside it with --daily-extra.

// How export --et0 computes ET0 from a .DLY.
struct Et0Options {
  Et0Method method = Et0Method::kFao56;
  double windHeight = 2.0;  // m above the ground of the .DLY's wind speed
};

// Adds the ET0 of each day, mm/day, to the station's extra columns: from
// the station's latitude and elevation and the day's Tmax, Tmin, radiation
// (MJ m-2), relative humidity (fraction, as the day's mean: FAO-56 eq. 19)
// and wind speed. A day with a field kova wrote as asterisks has none.
void addReferenceEvapotranspiration(ExportStation& station, const Et0Options& options);

// ET0 of one record of `station` as that column has it.
std::optional<double> recordEt0(const ExportStation& station, const Et0Options& options, const DailyRecord& record);

// The daily extra file of a .DLY: the same name with the extension .XDY
// (.xdy for a lower-case .dly), in the same directory.
std::string dailyExtraPath(const std::string& dlyPath);

// The daily extra file's records, in step with its .DLY's: snowfall, snow
// water, snowmelt and EI. next() and finish() throw Stop naming the
// file and line for a record that is not one of the file's
// (formats/daily_extra_file.h), whose date is not the .DLY's date of the same
// record, or a file with more or fewer records than the .DLY. A year
// written as asterisks (past 9999) follows on from the record before, as
// in the .DLY.
class DailyExtraReader : public ExtraValues {
 public:
  // `dlySource` names the .DLY and `dlyDays` its records, for the messages.
  DailyExtraReader(const std::string& path, std::string dlySource, long dlyDays);
  DailyExtraReader(std::string source, const std::vector<std::string>& lines, std::string dlySource, long dlyDays);

  void next(const DailyRecord& record, std::vector<std::optional<double>>& values) override;
  void finish() override;

 private:
  // The next non-blank line, or false at the end (a blank last line is the end).
  bool nextRecordLine();

  LineReader lines_;
  std::string dlySource_;
  long dlyDays_ = 0, records_ = 0;
  int number_ = 0;  // of line_
  std::optional<Date> previous_;
  std::string line_, blank_;
};

// The daily extra file's columns.
std::vector<ExtraColumn> dailyExtraColumns();

// When the .DLY of `station` has a daily extra file beside it, reads it
// through once against the .DLY (so that a mismatch stops the export
// before anything is written) and adds its columns to the station's extra
// columns. False when there is no such file.
bool addDailyExtraColumns(ExportStation& station);

}  // namespace kova::stats
