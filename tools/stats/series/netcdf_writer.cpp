/*
 * Writes the daily series of several stations into one netCDF file in two passes over their
 * records. The first pass counts the distinct dates, because the time dimension gets its length
 * before values go in; the second merges the same records again and writes them in chunks of days.
 * A small wrapper turns a failed library status into a Stop and closes the handle when an
 * exception unwinds. The public entry lets the writer fill a staged temporary file and commits it
 * after the writer has returned. A build without the library gets stubs instead, and the writing
 * one throws.
 */
#include "tools/stats/series/netcdf_writer.h"

#include "textio/stop.h"
#include "tools/stats/base/staged_output.h"

#ifdef KOVA_HAVE_NETCDF

#include <netcdf.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace kova::stats {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's
// days_from_civil).
long daysFromCivil(const Date& d) {
  // The year is counted from March, so that a leap day is the last day of its year; January and
  // February belong to the year before.
  const long y = d.year - (d.month <= 2 ? 1 : 0);
  // Division truncates toward zero, so negative years are shifted to round down: y = -1 gives -400
  // / 400 = -1, not 0.
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  // March is month 0 and February month 11.
  const long mp = (d.month + 9) % 12;
  // The fraction gives the days before the month: April has mp = 1 and (153 + 2) / 5 = 31, the
  // length of March.
  const long doy = (153 * mp + 2) / 5 + d.day - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // Check with 1970-01-01: y = 1969, era = 4, yoe = 369, doy = 306 and doe = 135080, so 584388 +
  // 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

// Holds the handle of one open dataset. The destructor closes it while an exception unwinds and
// ignores the status; the normal path calls close(), which reports a failure.
class NetcdfFile {
 public:
  // `file` is created; errors name `shown`, the file it will become.
  NetcdfFile(const std::string& file, std::string shown) : path_(std::move(shown)) {
    // NC_NOCLOBBER makes creation fail when the file exists. If check throws here the destructor
    // does not run, so no handle that was never opened gets closed.
    check(nc_create(file.c_str(), NC_NOCLOBBER, &id_));
  }
  ~NetcdfFile() {
    if (open_) nc_close(id_);
  }
  void check(int status) const {
    if (status != NC_NOERR)
      throw Stop(ExitStatus::kSystemFailure, path_ + ": cannot write file (" + nc_strerror(status) + ")");
  }
  int id() const { return id_; }
  int dimension(const char* name, size_t length) {
    int d = 0;
    check(nc_def_dim(id_, name, length, &d));
    return d;
  }
  // An empty dims defines a scalar variable, as lat, lon and alt are when the file holds one
  // station.
  int variable(const char* name, nc_type type, std::vector<int> dims) {
    int v = 0;
    check(nc_def_var(id_, name, type, static_cast<int>(dims.size()), dims.data(), &v));
    return v;
  }
  // The length is passed along, so the attribute holds no terminating NUL.
  void text(int var, const char* name, const std::string& value) {
    check(nc_put_att_text(id_, var, name, value.size(), value.c_str()));
  }
  void real(int var, const char* name, float value) { check(nc_put_att_float(id_, var, name, NC_FLOAT, 1, &value)); }
  void close() {
    // Cleared before the call: if nc_close fails and check throws, the destructor must not close
    // the same id again.
    open_ = false;
    check(nc_close(id_));
  }

 private:
  std::string path_;
  int id_ = 0;
  bool open_ = true;
};

// The union of the stations' dates in order, with each station's record of
// the date when it has one: a record of each file in memory at a time.
class DateMerge {
 public:
  // present_ starts at 1 for each station, which makes the first next() read a record from each
  // reader.
  DateMerge(const std::vector<ExportStation>& stations, bool extras)
      : records_(stations.size()), live_(stations.size(), 0), present_(stations.size(), 1) {
    for (const ExportStation& s : stations) readers_.push_back(s.records(extras));
  }
  // To the next date of any station; false after the last.
  bool next() {
    // Only a station whose record was used for the last date reads on; the others keep their
    // pending record. With A on 1 and 2 January and B on 2 January, the first call yields the 1st
    // with A present, the second advances A alone and yields the 2nd with both.
    bool any = false;
    for (size_t i = 0; i < readers_.size(); ++i) {
      if (present_[i]) {
        // A reader that has returned false leaves live_ and present_ at 0, so it is not asked
        // again.
        live_[i] = readers_[i]->next(records_[i]) ? 1 : 0;
      }
      present_[i] = 0;
      // The first live station replaces date_ whatever it held, since the old date is earlier than
      // the pending ones and would win the comparison.
      if (live_[i] && (!any || records_[i].date < date_)) date_ = records_[i].date;
      any = any || live_[i];
    }
    // This needs a second loop, as the smallest date is known only after all stations have been
    // looked at.
    for (size_t i = 0; i < readers_.size(); ++i) present_[i] = live_[i] && records_[i].date == date_ ? 1 : 0;
    return any;
  }
  const Date& date() const { return date_; }
  // Station i's record of date(), or nullptr.
  const DailyRecord* at(size_t i) const { return present_[i] ? &records_[i] : nullptr; }
  // Station i's extra column `column` of that record.
  const std::optional<double>& extra(size_t i, size_t column) const { return readers_[i]->extra(column); }

 private:
  // Index i is the same station in readers_, records_, live_ and present_.
  std::vector<std::unique_ptr<ExportRecords>> readers_;
  std::vector<DailyRecord> records_;
  // live_ tells that records_[i] holds a record not yet passed, present_ that this record is of
  // date_.
  std::vector<char> live_, present_;
  Date date_;
};

// Days of the time axis written at once.
constexpr size_t kChunkDays = 4096;

// Writes to `file` and names `path` in its errors. REQUIRES: stations is not empty, as its front
// is read for the names and the extra columns.
void writeFile(const std::string& file, const std::string& path, const std::vector<ExportStation>& stations,
               const std::string& history) {
  // A first pass for the length of the time axis, which its dimension needs
  // before any value is written.
  size_t days = 0;
  Date first;
  {
    // The dates alone matter here, so the extra columns are not asked for.
    DateMerge merge(stations, false);
    while (merge.next())
      if (days++ == 0) first = merge.date();
  }
  // Time values are counted from this day, so the first date is written as 0.
  const long epoch = daysFromCivil(first);

  // Several files are stations, or the realizations of one station: its
  // members then share the station's name and position.
  const bool ensemble = isEnsemble(stations);
  const bool several = stations.size() > 1;
  const bool severalStations = several && !ensemble;
  const std::string ensembleStation =
      ensemble && !stations.front().run->stationName.empty() ? stations.front().run->stationName : stations.front().name;
  // One width serves station_name and member_run, so it covers the ensemble's station name and the
  // name of each member.
  size_t nameLength = ensembleStation.size();
  for (const ExportStation& s : stations) nameLength = std::max(nameLength, s.name.size());
  // A dimension of length 0 would mean an unlimited one to netCDF.
  nameLength = std::max<size_t>(nameLength, 1);

  NetcdfFile nc(file, path);
  const int time = nc.dimension("time", days);
  const int bounds = nc.dimension("nv", 2);
  // The -1 of a single station is not passed to the library, because perStation and perMember then
  // add no dimension.
  const int member = several ? nc.dimension(ensemble ? "realization" : "station", stations.size()) : -1;
  const int strlen = nc.dimension("name_strlen", nameLength);
  // Shapes that result: one station has {time} for data and a scalar lat; several stations have
  // {station, time} and {station}; an ensemble has {realization, time} from perMember but a scalar
  // lat from perStation.
  auto perStation = [&](std::vector<int> rest) {
    if (severalStations) rest.insert(rest.begin(), member);
    return rest;
  };
  auto perMember = [&](std::vector<int> rest) {
    if (several) rest.insert(rest.begin(), member);
    return rest;
  };

  const int timeVar = nc.variable("time", NC_DOUBLE, {time});
  nc.text(timeVar, "standard_name", "time");
  nc.text(timeVar, "long_name", "time");
  nc.text(timeVar, "units", "days since " + isoDate(first) + " 00:00:00");
  nc.text(timeVar, "calendar", "standard");
  nc.text(timeVar, "axis", "T");
  nc.text(timeVar, "bounds", "time_bnds");
  // Each day has two bounds, its own time value and that value plus 1.
  const int boundsVar = nc.variable("time_bnds", NC_DOUBLE, {time, bounds});

  const int nameVar = nc.variable("station_name", NC_CHAR, perStation({strlen}));
  nc.text(nameVar, "long_name", "station name (the kova run name)");
  nc.text(nameVar, "cf_role", "timeseries_id");
  const int latVar = nc.variable("lat", NC_FLOAT, perStation({}));
  nc.text(latVar, "standard_name", "latitude");
  nc.text(latVar, "long_name", "station latitude");
  nc.text(latVar, "units", "degrees_north");
  const int lonVar = nc.variable("lon", NC_FLOAT, perStation({}));
  nc.text(lonVar, "standard_name", "longitude");
  nc.text(lonVar, "long_name", "station longitude");
  nc.text(lonVar, "units", "degrees_east");
  const int altVar = nc.variable("alt", NC_FLOAT, perStation({}));
  nc.text(altVar, "standard_name", "surface_altitude");
  nc.text(altVar, "long_name", "station elevation");
  nc.text(altVar, "units", "m");

  // Set and used under the same `ensemble` condition.
  int realizationVar = -1, memberRunVar = -1;
  if (ensemble) {
    // CF's ensemble axis: an integer coordinate of standard name realization.
    realizationVar = nc.variable("realization", NC_INT, {member});
    nc.text(realizationVar, "standard_name", "realization");
    nc.text(realizationVar, "long_name", "realization of the kova run (its number in the run control file)");
    nc.text(realizationVar, "units", "1");
    nc.text(realizationVar, "stream_family", streamFamilyName(stations.front().run->realization->family));
    memberRunVar = nc.variable("member_run", NC_CHAR, {member, strlen});
    nc.text(memberRunVar, "long_name", "run name of the realization's kova run");
  }

  // The ids stand in the order of exportVariables(), which lets flush find a variable by its index
  // v.
  std::vector<int> dataVars;
  for (const ExportVariable& v : exportVariables()) {
    const int var = nc.variable(v.netcdfName, NC_FLOAT, perMember({time}));
    nc.text(var, "standard_name", v.standardName);
    nc.text(var, "long_name", v.longName);
    nc.text(var, "units", v.units);
    nc.text(var, "cell_methods", v.cellMethods);
    nc.text(var, "coordinates", "lat lon alt station_name");
    nc.real(var, "_FillValue", kNetcdfFill);
    dataVars.push_back(var);
  }
  std::vector<int> extraVars;
  // The first station's list decides which extra columns the file has. A station with a shorter
  // list gets fill values in the rest.
  for (const ExtraColumn& c : stations.front().extras) {
    const int var = nc.variable(c.netcdfName.c_str(), NC_FLOAT, perStation({time}));
    if (!c.standardName.empty()) nc.text(var, "standard_name", c.standardName);
    nc.text(var, "long_name", c.longName);
    nc.text(var, "units", c.units);
    nc.text(var, "cell_methods", c.cellMethods);
    nc.text(var, "coordinates", "lat lon alt station_name");
    nc.real(var, "_FillValue", kNetcdfFill);
    extraVars.push_back(var);
  }
  nc.text(NC_GLOBAL, "Conventions", "CF-1.8");
  nc.text(NC_GLOBAL, "featureType", "timeSeries");
  nc.text(NC_GLOBAL, "title", "Daily weather generated by kova");
  nc.text(NC_GLOBAL, "source", "kova daily weather generator (.DLY output)");
  nc.text(NC_GLOBAL, "history", history);
  if (ensemble)
    nc.text(NC_GLOBAL, "comment",
            "the realizations are runs of one station that share no random number (docs/realizations.md)");
  // Definitions end here: in the classic format dimensions, variables and new attributes come
  // before this call and values after it.
  nc.check(nc_enddef(nc.id()));

  for (size_t s = 0; s < stations.size(); ++s) {
    const ExportStation& st = stations[s];
    std::string name = st.name;
    // The library reads nameLength characters from the buffer, so a shorter name is padded: with a
    // width of 5, "AB" becomes "AB" and three NULs.
    name.resize(nameLength, '\0');
    const size_t nameStart[2] = {s, 0}, nameCount[2] = {1, nameLength};
    const size_t one[1] = {s}, count[1] = {1};
    if (ensemble) {
      nc.check(nc_put_vara_text(nc.id(), memberRunVar, nameStart, nameCount, name.data()));
      const int number = st.run->realization->number;
      nc.check(nc_put_vara_int(nc.id(), realizationVar, one, count, &number));
    }
    // An ensemble has one station, so its name and position are written once, from the first
    // member.
    if (!ensemble || s == 0) {
      if (ensemble) {
        name = ensembleStation;
        name.resize(nameLength, '\0');
      }
      // Where the variable has no station dimension, stepping one element on drops the leading
      // index: {s, 0} becomes {0}.
      const size_t* start = severalStations ? nameStart : nameStart + 1;
      const size_t* counts = severalStations ? nameCount : nameCount + 1;
      nc.check(nc_put_vara_text(nc.id(), nameVar, start, counts, name.data()));
      auto put = [&](int var, const float& value) {
        nc.check(severalStations ? nc_put_vara_float(nc.id(), var, one, count, &value)
                                 : nc_put_var_float(nc.id(), var, &value));
      };
      put(latVar, st.latitude);
      put(lonVar, st.longitude);
      put(altVar, st.elevation);
    }
  }

  // The time axis and every station's values, kChunkDays days at a time
  // along time. rows[(s * variables + v) * kChunkDays + k]: station s,
  // variable v, day k of the chunk.
  const size_t variables = exportVariables().size();
  // t has one entry for each buffered day and tb two, which is the row order of time_bnds.
  std::vector<double> t, tb;
  // The buffer is not cleared between chunks: the loop below sets each station's cell of day k, to
  // a value or the fill, before that day is flushed.
  std::vector<float> rows(stations.size() * variables * kChunkDays);
  // The extra columns' the same way; they are per station (an ensemble's
  // are the first member's, as its station is).
  const size_t extras = extraVars.size();
  std::vector<float> extraRows(stations.size() * extras * kChunkDays, kNetcdfFill);
  size_t written = 0;
  // Writes the buffered days at offset `written` and empties t and tb. 5000 days make two writes,
  // 4096 at offset 0 and 904 at offset 4096. With nothing buffered it returns at once, so the last
  // call also suits a day count that is a multiple of the chunk.
  auto flush = [&]() {
    const size_t n = t.size();
    if (n == 0) return;
    const size_t timeStart[1] = {written}, timeCount[1] = {n};
    nc.check(nc_put_vara_double(nc.id(), timeVar, timeStart, timeCount, t.data()));
    const size_t boundsStart[2] = {written, 0}, boundsCount[2] = {n, 2};
    nc.check(nc_put_vara_double(nc.id(), boundsVar, boundsStart, boundsCount, tb.data()));
    for (size_t s = 0; s < stations.size(); ++s)
      for (size_t v = 0; v < variables; ++v) {
        // One station's values of one variable lie side by side in rows, so a single call writes
        // its n days. Without a member dimension the leading index is skipped.
        const size_t rowStart[2] = {s, written}, rowCount[2] = {1, n};
        nc.check(nc_put_vara_float(nc.id(), dataVars[v], several ? rowStart : rowStart + 1,
                                   several ? rowCount : rowCount + 1, &rows[(s * variables + v) * kChunkDays]));
      }
    for (size_t s = 0; s < stations.size(); ++s)
      for (size_t v = 0; v < extras && (!ensemble || s == 0); ++v) {
        const size_t rowStart[2] = {s, written}, rowCount[2] = {1, n};
        nc.check(nc_put_vara_float(nc.id(), extraVars[v], severalStations ? rowStart : rowStart + 1,
                                   severalStations ? rowCount : rowCount + 1, &extraRows[(s * extras + v) * kChunkDays]));
      }
    written += n;
    t.clear();
    tb.clear();
  };
  DateMerge merge(stations, true);
  while (merge.next()) {
    // Taken before t grows, so k is this day's slot in the chunk.
    const size_t k = t.size();
    t.push_back(static_cast<double>(daysFromCivil(merge.date()) - epoch));
    tb.push_back(t.back());
    tb.push_back(t.back() + 1.0);
    for (size_t s = 0; s < stations.size(); ++s) {
      const DailyRecord* r = merge.at(s);
      for (size_t v = 0; v < variables; ++v) {
        // Two cases end as the fill value: the station has no record of this date (null pointer),
        // or its record has no value in this column (empty optional).
        const std::optional<float>* value = r ? &r->value(exportVariables()[v].column) : nullptr;
        rows[(s * variables + v) * kChunkDays + k] = value && *value ? **value : kNetcdfFill;
      }
      for (size_t v = 0; v < extras; ++v) {
        // The size test comes before extra() is called, since this station may have fewer extra
        // columns than the first.
        const std::optional<double>* value = r && v < stations[s].extras.size() ? &merge.extra(s, v) : nullptr;
        extraRows[(s * extras + v) * kChunkDays + k] = value && *value ? static_cast<float>(**value) : kNetcdfFill;
      }
    }
    // The rows have room for kChunkDays days, so a full chunk goes out before the next date is
    // added.
    if (t.size() == kChunkDays) flush();
  }
  flush();
  // The file changed between the two passes.
  if (written != days)
    throw Stop(ExitStatus::kBadInput, path + ": the .DLY files changed while they were read (" +
                                          std::to_string(written) + " days against " + std::to_string(days) + ")");
  // Closed explicitly, so that a failure while the library finishes the file throws here and the
  // caller does not commit it.
  nc.close();
}

}  // namespace

bool netcdfSupported() { return true; }

void writeNetcdf(const std::string& path, const std::vector<ExportStation>& stations, const std::string& history) {
  // The library writes a file by name: it gets one in a private directory.
  StagedName staged(path);
  // If this throws, commit is not reached.
  writeFile(staged.temporary(), path, stations, history);
  staged.commit();
}

}  // namespace kova::stats

#else

namespace kova::stats {

bool netcdfSupported() { return false; }

void writeNetcdf(const std::string& path, const std::vector<ExportStation>&, const std::string&) {
  // Thrown whatever the arguments; callers can ask netcdfSupported() first.
  throw Stop(ExitStatus::kBadInput,
             path +
                 ": this kova-stats was built without netCDF support (install the Debian package "
                 "libnetcdf-dev and build again)");
}

}  // namespace kova::stats

#endif
