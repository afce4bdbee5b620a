/*
 * Supplies daily values to go beside a .DLY's own columns, either ET0 worked out from each record
 * or fields read from the .XDY file. Each add function appends column descriptions to the
 * station's extras and one factory to its extraSources, and the source that factory makes pushes
 * its values in the order of those descriptions. The .XDY is read through once against the .DLY
 * before its columns are added, and the factory then opens it anew. DailyExtraReader takes one
 * record for each .DLY record, in order, and finish() has to follow the last one to catch surplus
 * records.
 */
#include "tools/stats/analysis/export_columns.h"

#include <filesystem>

#include "formats/daily_extra_file.h"
#include "formats/daily_record.h"
#include "textio/layout.h"
#include "textio/stop.h"
#include "tools/stats/base/input_lines.h"

namespace kova::stats {

namespace {

}  // namespace

// Both temperatures are needed whatever the method. Hargreaves returns before the other fields are
// looked at, so a day without radiation, humidity or wind still has a value by that method but
// none by Penman-Monteith.
std::optional<double> recordEt0(const ExportStation& station, const Et0Options& options, const DailyRecord& r) {
  const std::optional<float>& tmax = r.value(DailyColumn::kTmax);
  const std::optional<float>& tmin = r.value(DailyColumn::kTmin);
  const std::optional<float>& radiation = r.value(DailyColumn::kRadiation);
  const std::optional<float>& humidity = r.value(DailyColumn::kHumidity);
  const std::optional<float>& wind = r.value(DailyColumn::kWindSpeed);
  const int day = dayOfYear(r.date);
  if (!tmax || !tmin) return std::nullopt;
  const double hi = static_cast<double>(*tmax), lo = static_cast<double>(*tmin);
  if (options.method == Et0Method::kHargreaves)
    return hargreaves(hi, lo, solarDay(static_cast<double>(station.latitude), day).extraterrestrial);
  if (!radiation || !humidity || !wind) return std::nullopt;
  Fao56Inputs in;
  in.latitude = static_cast<double>(station.latitude);
  in.elevation = static_cast<double>(station.elevation);
  in.dayOfYear = day;
  in.tmax = hi;
  in.tmin = lo;
  in.radiation = static_cast<double>(*radiation);
  // The mean humidity becomes a vapour pressure through both temperatures of the day, so hi and lo
  // enter here as well as directly.
  in.actualVapourPressure = vapourPressureFromMeanHumidity(static_cast<double>(*humidity), hi, lo);
  // The equation takes the wind speed at 2 m, so a speed measured at another height is converted
  // first.
  in.windSpeed2m = windSpeedAt2m(static_cast<double>(*wind), options.windHeight);
  return penmanMonteith(in).et0;
}

namespace {

// Pushes exactly one value for each record, an empty one included, so that the column keeps its
// place in the row. It holds copies of the position and options and so does not depend on the
// caller's objects staying alive.
class Et0Values : public ExtraValues {
 public:
  Et0Values(const ExportStation& station, const Et0Options& options) : station_(station), options_(options) {}
  void next(const DailyRecord& record, std::vector<std::optional<double>>& values) override {
    values.push_back(recordEt0(station_, options_, record));
  }

 private:
  ExportStation station_;  // its position only: no extra columns yet
  Et0Options options_;
};

// An empty line counts as blank too, as the search then finds nothing. Only spaces are passed
// over: a line holding a tab is not blank.
bool blank(const std::string& line) { return line.find_first_not_of(' ') == std::string::npos; }

}  // namespace

void addReferenceEvapotranspiration(ExportStation& station, const Et0Options& options) {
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
  // The description and the source below belong together: one column here, one value for each
  // record there.
  station.extras.push_back(c);
  // The factory captures a fresh station holding the latitude and elevation alone, by value. It
  // can thus run after the caller's station has changed or gone, and carries none of the extras or
  // sources gathered so far.
  ExportStation position;
  position.latitude = station.latitude;
  position.elevation = station.elevation;
  station.extraSources.push_back([position, options]() { return std::make_unique<Et0Values>(position, options); });
}

std::string dailyExtraPath(const std::string& dlyPath) {
  std::filesystem::path p(dlyPath);
  const std::string extension = p.extension().string();
  // Only an extension that is exactly .dly gives the lower-case name: a.dly becomes a.xdy, while
  // A.DLY and A.Dly become A.XDY and A.Dly's mixed case is not kept. A name without an extension
  // gets .XDY appended.
  const bool lower = !extension.empty() && extension == ".dly";
  p.replace_extension(lower ? ".xdy" : ".XDY");
  return p.string();
}

// The order has to stay that of the value fields in the record, because the reader pushes them by
// position with nothing to tell one from another.
std::vector<ExtraColumn> dailyExtraColumns() {
  return {
      {"snowfall_mm", "snowfall", "lwe_thickness_of_snowfall_amount", "mm", "time: sum",
       "daily snowfall as water: precipitation of a day whose mean temperature is at or below 0 C", 2},
      {"snow_water_mm", "snow_water", "lwe_thickness_of_surface_snow_amount", "mm", "time: point",
       "snow pack as water at the end of the day", 2},
      // CF has snowmelt as a mass amount only; 1 kg m-2 is 1 mm of water.
      {"snowmelt_mm", "snowmelt", "surface_snow_melt_amount", "kg m-2", "time: sum", "daily snowmelt as water", 2},
      {"ei", "ei", "", "1", "time: sum",
       "daily rainfall erosivity EI: storm energy times amount times peak half-hour intensity / 1000", 2},
  };
}

namespace {

constexpr size_t kRecordLength = daily_extra_file::kRecordLength;

std::string wrongLength(const std::string& line) {
  return "record of " + std::to_string(line.size()) + " characters; a daily extra record has " +
         std::to_string(kRecordLength);
}

}  // namespace

DailyExtraReader::DailyExtraReader(const std::string& path, std::string dlySource, long dlyDays)
    : lines_(path), dlySource_(std::move(dlySource)), dlyDays_(dlyDays) {}

// Reads lines already in memory, with `source` as their name in messages, and otherwise behaves as
// the reader of a file.
DailyExtraReader::DailyExtraReader(std::string source, const std::vector<std::string>& lines, std::string dlySource,
                                   long dlyDays)
    : lines_(std::move(source), lines), dlySource_(std::move(dlySource)), dlyDays_(dlyDays) {}

// Leaves the record in line_ and its number in number_, for next() and finish() alike. Only one
// blank line is forgiven at the end: with two, the first has a line after it and is returned as a
// record.
bool DailyExtraReader::nextRecordLine() {
  if (!lines_.next(line_)) return false;
  // Taken before any look ahead, so that a message about a blank record names that line and not
  // the one after it.
  number_ = lines_.lineNumber();
  if (!blank(line_)) return true;
  // A blank line ends the file when it is the last; before another line it
  // is a record like any other, and a wrong one.
  blank_ = line_;
  // The look ahead overwrites line_, which is why the blank line was kept in blank_. When another
  // line is there it is handed back to be read next time.
  if (!lines_.next(line_)) return false;
  lines_.replayLast();
  line_ = blank_;
  return true;
}

// Checks run from the coarse to the fine: end of file, length, record count, date, then values.
// The length comes first because the columns cut out below rely on a full record.
void DailyExtraReader::next(const DailyRecord& record, std::vector<std::optional<double>>& values) {
  const std::string& source = lines_.source();
  if (!nextRecordLine())
    throw Stop::atLine(ExitStatus::kBadInput, source, lines_.lineNumber() + 1,
                       "the file ends after " + std::to_string(records_) + " records; " + dlySource_ + " has " +
                           std::to_string(dlyDays_) + " days");
  const int number = number_;
  const std::string& line = line_;
  if (line.size() != kRecordLength) throw Stop::atLine(ExitStatus::kBadInput, source, number, wrongLength(line));
  // records_ counts the records already accepted, so with 365 days the 366th line stops here.
  if (records_ >= dlyDays_)
    throw Stop::atLine(ExitStatus::kBadInput, source, number, "more records than " + dlySource_ + " has days");
  Date date;
  bool yearFollows = false;
  int* parts[3] = {&date.year, &date.month, &date.day};
  for (size_t k = 0; k < 3; ++k) {
    const std::string field(daily_extra_file::dateColumns(static_cast<int>(k)).in(line));
    // A year past 9999, as in the .DLY: it follows on from the record before.
    if (k == 0 && previous_ && field == "****") {
      yearFollows = true;
      continue;
    }
    std::int32_t v = 0;
    if (!parseIntegerField(field, v))
      throw Stop::atLine(ExitStatus::kBadInput, source, number,
                         "the date (columns " + std::to_string(daily_extra_file::kDateColumns.first) + "-" +
                             std::to_string(daily_extra_file::kDateColumns.last()) + ") is not three numbers");
    *parts[k] = v;
  }
  // Left until after the loop because the year is worked out from the month and day as well, and
  // these are read after it.
  if (yearFollows) {
    const Date& before = *previous_;
    date.year = *daily_record::followedYear(daily_extra_file::dateColumns(0).in(line),
                                            daily_record::RecordDate{before.year, before.month, before.day}, date.month,
                                            date.day);
  }
  // Comparing every date keeps the two files in step: a skipped or repeated day stops at the first
  // record where they part.
  if (date != record.date)
    throw Stop::atLine(ExitStatus::kBadInput, source, number,
                       "date " + isoDate(date) + " is not " + isoDate(record.date) + ", the date of record " +
                           std::to_string(records_ + 1) + " of " + dlySource_);
  // Set only once the date has been matched, so that a later year of asterisks follows on from a
  // confirmed date.
  previous_ = date;
  for (size_t c = 0; c < static_cast<size_t>(daily_extra_file::kValueFields); ++c) {
    const FieldColumns columns = daily_extra_file::valueColumns(static_cast<int>(c));
    const std::string field(columns.in(line));
    float v = 0.0f;
    // One asterisk anywhere marks the value as absent. An empty value is still pushed, or the
    // columns after it would move one place to the left.
    if (field.find('*') != std::string::npos) {
      values.push_back(std::nullopt);
    } else if (parseRealField(field, 2, v)) {
      values.push_back(static_cast<double>(v));
    } else {
      throw Stop::atLine(ExitStatus::kBadInput, source, number,
                         "columns " + std::to_string(columns.first) + "-" + std::to_string(columns.last()) +
                             " are not a number: '" + field + "'");
    }
  }
  // Counted only after the whole record has been accepted, which is why the date message above
  // says records_ + 1.
  ++records_;
}

// Has to be called after the last next(). A line still there is an error, reported by its length
// if that is wrong and as a surplus record otherwise. At the end of the file the count must equal
// the .DLY's days.
void DailyExtraReader::finish() {
  const std::string& source = lines_.source();
  if (!nextRecordLine()) {
    if (records_ != dlyDays_)
      throw Stop::atLine(ExitStatus::kBadInput, source, lines_.lineNumber() + 1,
                         "the file ends after " + std::to_string(records_) + " records; " + dlySource_ + " has " +
                             std::to_string(dlyDays_) + " days");
    return;
  }
  if (line_.size() != kRecordLength) throw Stop::atLine(ExitStatus::kBadInput, source, number_, wrongLength(line_));
  throw Stop::atLine(ExitStatus::kBadInput, source, number_, "more records than " + dlySource_ + " has days");
}

bool addDailyExtraColumns(ExportStation& station) {
  const std::string path = dailyExtraPath(station.path);
  // With the error code, a path that cannot be examined counts as no file instead of throwing.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  const std::string dly = station.path;
  const long days = station.days;
  {
    DailyRecordReader records(dly);
    DailyExtraReader extra(path, dly, days);
    DailyRecord r;
    std::vector<std::optional<double>> values;
    while (records.next(r)) {
      // next() appends to the vector, so it is emptied for each record. The values of this pass
      // are not used.
      values.clear();
      extra.next(r, values);
    }
    extra.finish();
  }
  // Reached only when the trial pass has not thrown, so a mismatch leaves the station's extras and
  // sources as they were.
  for (ExtraColumn& c : dailyExtraColumns()) station.extras.push_back(std::move(c));
  // Path, name and day count are captured by value and each call opens the file again, so every
  // source starts at the first record.
  station.extraSources.push_back([path, dly, days]() { return std::make_unique<DailyExtraReader>(path, dly, days); });
  return true;
}

}  // namespace kova::stats
