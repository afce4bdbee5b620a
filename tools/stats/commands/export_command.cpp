// kova-stats export: .DLY files as CSV or CF netCDF for other models.
#include <filesystem>
#include <map>
#include <memory>

#include "tools/stats/analysis/export_columns.h"
#include "tools/stats/base/staged_output.h"
#include "tools/stats/commands/option_table.h"
#include "tools/stats/commands/subcommand.h"
#include "tools/stats/series/dssat_writer.h"
#include "tools/stats/series/export.h"
#include "tools/stats/series/netcdf_writer.h"
#include "tools/stats/series/swat_writer.h"
#include "tools/stats/simulation/station_files.h"

namespace kova::stats {

namespace {

constexpr const char* kExportUsage = R"(usage: kova-stats export FILE.DLY... (--csv OUT.csv | --netcdf OUT.nc | --swat DIR)
       kova-stats export FILE.DLY (--apsim OUT.met | --dssat OUT.WTH)

Writes kova daily output files in forms other models read.

--csv: an ISO date column (after a station column when several files are
given), then precipitation_mm, tmax_c, tmin_c, radiation_mj_m2,
relative_humidity_fraction and wind_speed_m_s, with LF line ends. Values are
the .DLY's; a field kova wrote as asterisks (too wide) is left empty.

--netcdf: a CF-1.8 netCDF file with a time coordinate in days since the
first date, a station dimension when several files are given, station
name, latitude, longitude and elevation, and each variable with its
standard_name, units, cell_methods and _FillValue (asterisk fields become
the fill value). The files of an ensemble get a realization dimension
instead of a station dimension: an integer coordinate realization
(standard_name realization) holding each run's realization number, the
run names in member_run, and the station's name (the site file's first
title line) and position once. Files are an ensemble when there are two or
more, their runs are records of one KOVARUN.DAT (beside the files) with the
same site, statistics and wind numbers, and each record names its own
realization, 1 or more, of one stream family (as `kova-stats ensemble`
writes them).

--apsim: an APSIM weather file of one station: latitude, longitude, tav
and amp (from the series' monthly mean temperatures) and the columns year,
day of the year, radn, maxt, mint and rain.

--dssat: a DSSAT weather file of one station: INSI, LAT, LONG, ELEV, TAV
and AMP (mean and range of the monthly mean temperatures), WNDHT, then
DATE, SRAD, TMAX, TMIN, RAIN, WIND (wind run, km/day) and RHUM (%), -99
where missing. Dates are YYYYDDD (read by DSSAT v4.8 and later; years up
to 9999) or, with --dssat-dates 5, YYDDD (read by every DSSAT version; at
most 100 years).

--swat: SWAT+ weather inputs in DIR: NAME.pcp, NAME.tmp, NAME.slr, NAME.hmd
and NAME.wnd per station, the lists pcp.cli, tmp.cli, slr.cli, hmd.cli and
wnd.cli, and weather-sta.cli naming them (NAME.pet and pet.cli with --et0).

--et0 adds the daily grass reference evapotranspiration (mm) to every
format: fao56 (FAO-56 Penman-Monteith from the station's latitude and
elevation and the day's temperatures, radiation, humidity and wind) or
hargreaves (Hargreaves-Samani, from temperatures and latitude).

When kova wrote a daily extra file beside a .DLY (kova --daily-extra,
NAME.XDY), CSV and netCDF carry its snowfall, snow water, snowmelt and EI.

The station of each file is the run named in its station trailer (the
record of 15 January of the first year); a file without one (a run that
started later) takes the site file of the run of the same name in the
working directory that holds it.

Options:
  --csv FILE         CSV file to write
  --netcdf FILE      netCDF file to write
  --apsim FILE       APSIM .met file to write (one .DLY file)
  --dssat FILE       DSSAT .WTH file to write (one .DLY file)
  --dssat-dates N    7 (YYYYDDD, default) or 5 (YYDDD)
  --insi CODE        the DSSAT institute and site code, 4 characters
                     (default: from the station name)
  --swat DIR         directory for the SWAT+ files (made when missing)
  --et0 METHOD       fao56 or hargreaves: add reference evapotranspiration
  --wind-height M    height of the .DLY's wind speed, m (default 2; FAO-56
                     takes it to 2 m by its log profile)
  --names LIST       station names to use instead, one per file,
                     comma-separated (names must differ)
)";

// After parseExport exactly one of csv, netcdf, apsim, dssat and swat is non-empty, and that one
// selects the writer in runExport. names is either empty or as long as inputs, matched by
// position.
struct ExportOptions {
  std::vector<std::string> inputs;
  std::string csv, netcdf, apsim, dssat, swat;
  DssatOptions dssatOptions;
  // Without a value no evapotranspiration column is added to any format.
  std::optional<Et0Options> et0;
  double windHeight = 2.0;
  std::vector<std::string> names;
};

// The callbacks check each value by itself as it is read. Rules that involve several options come
// after parseOptions, so that the order on the command line doesn't matter.
ExportOptions parseExport(const std::vector<std::string>& arguments) {
  ExportOptions o;
  const OptionTable table = {
      textOption("--csv", o.csv), textOption("--netcdf", o.netcdf), textOption("--apsim", o.apsim),
      textOption("--dssat", o.dssat), textOption("--swat", o.swat),
      valueOption("--dssat-dates",
                  [&o](const std::string& value) {
                    const int digits = parseWholeOption("--dssat-dates", value, 5);
                    if (digits != 5 && digits != 7) throw UsageError("--dssat-dates is 5 or 7");
                    o.dssatOptions.dates = digits == 5 ? DssatDates::kYearDay5 : DssatDates::kYearDay7;
                  }),
      valueOption("--insi",
                  [&o](const std::string& value) {
                    // size() counts bytes, so a letter that takes two bytes in UTF-8 counts as two
                    // of the four.
                    o.dssatOptions.insi = value;
                    if (o.dssatOptions.insi.size() != 4 || o.dssatOptions.insi.find(' ') != std::string::npos)
                      throw UsageError("--insi is four characters without blanks");
                  }),
      valueOption("--et0",
                  [&o](const std::string& method) {
                    const std::optional<Et0Method> m = parseEt0Method(method);
                    if (!m) throw UsageError("--et0 is fao56 or hargreaves, not " + method);
                    // The height 2.0 is provisional. It is overwritten with windHeight after
                    // parsing, so --wind-height works both before and after --et0.
                    o.et0 = Et0Options{*m, 2.0};
                  }),
      valueOption("--wind-height",
                  [&o](const std::string& value) {
                    o.windHeight = parseRealOption("--wind-height", value);
                    // The range is written as a negated condition so that a NaN, for which both
                    // comparisons are false, is refused too. 0.1 itself is refused and 100 is
                    // accepted.
                    if (!(o.windHeight > 0.1 && o.windHeight <= 100.0))
                      throw UsageError("--wind-height is above 0.1 and up to 100 m");
                  }),
      valueOption("--names", [&o](const std::string& list) {
        // Splits at commas and keeps blanks as they are. For "A,BC" the first pass finds the comma
        // at 1, stores "A" and moves start to 2; the second finds no comma, stores "BC" and ends.
        // An empty list, a doubled comma and a trailing comma each produce an empty piece and are
        // refused.
        size_t start = 0;
        while (true) {
          size_t comma = list.find(',', start);
          // Without a further comma npos is passed as the length, and substr then takes the rest
          // of the list.
          o.names.push_back(list.substr(start, comma == std::string::npos ? comma : comma - start));
          if (o.names.back().empty()) throw UsageError("--names has an empty name");
          if (comma == std::string::npos) break;
          start = comma + 1;
        }
      })};
  o.inputs = parseOptions(arguments, table);
  if (o.inputs.empty()) throw UsageError("export needs at least one .DLY file");
  if (!o.names.empty() && o.names.size() != o.inputs.size())
    throw UsageError("--names gives " + std::to_string(o.names.size()) + " names for " +
                     std::to_string(o.inputs.size()) + " files");
  // Each negated empty() counts as 0 or 1, and the sum is compared last. No output gives 0, --csv
  // with --swat gives 2, and both are refused.
  if (!o.csv.empty() + !o.netcdf.empty() + !o.apsim.empty() + !o.dssat.empty() + !o.swat.empty() != 1)
    throw UsageError("export writes one of --csv FILE, --netcdf FILE or --apsim FILE (or --dssat FILE, --swat DIR)");
  if (!o.apsim.empty() && o.inputs.size() != 1) throw UsageError("--apsim writes the file of one station: give one .DLY");
  if (!o.dssat.empty() && o.inputs.size() != 1) throw UsageError("--dssat writes the file of one station: give one .DLY");
  // The height goes to the evapotranspiration and also to the DSSAT options, which need it even
  // when --et0 is absent.
  if (o.et0) o.et0->windHeight = o.windHeight;
  o.dssatOptions.windHeight = o.windHeight;
  o.dssatOptions.withEt0 = o.et0.has_value();
  // Tested while parsing, so that a build without netCDF stops before any input file is scanned.
  if (!o.netcdf.empty() && !netcdfSupported())
    throw UsageError("this kova-stats was built without netCDF support (install libnetcdf-dev and build again)");
  return o;
}

// Scans every input first, then checks the stations against each other, and only then opens an
// output. A clash of names or columns therefore ends the command before anything is written.
int runExport(const std::vector<std::string>& arguments, std::ostream& out, std::ostream&) {
  const ExportOptions o = parseExport(arguments);
  std::vector<ExportStation> stations;
  for (const std::string& input : o.inputs) {
    stations.push_back(scanExportStation(input));
    // stations and o.inputs share their indices, which the messages below rely on. The reference
    // holds only until the next push_back, which may move the elements.
    ExportStation& s = stations.back();
    // The name has to be replaced before the duplicate check below, since giving --names is the
    // way out that its message offers.
    if (!o.names.empty()) s.name = o.names[stations.size() - 1];
    // Every writer reads the records again one at a time, the extra
    // columns beside them: nothing here grows with the series.
    if (o.et0) addReferenceEvapotranspiration(s, *o.et0);
    addDailyExtraColumns(s);
    out << input << ": station " << s.name << " (" << s.days << " days from " << isoDate(s.first) << " to "
        << isoDate(s.last) << "; position from " << s.positionSource << ")\n";
  }
  // Compares each pair once: with three files 1 with 0, then 2 with 0 and 2 with 1. The later file
  // leads the message and the earlier one is named as the holder of the name.
  for (size_t i = 0; i < stations.size(); ++i)
    for (size_t j = 0; j < i; ++j)
      if (stations[i].name == stations[j].name)
        throw Stop(ExitStatus::kBadInput, o.inputs[i] + ": station " + stations[i].name + " is also the station of " +
                                              o.inputs[j] + " (--names gives each file a name of its own)");
  // Only reports what was recognised; the stations passed on to writeNetcdf are the same either
  // way. The lines below dereference the first station's run record and its realization without a
  // test, so isEnsemble may return true only when both are present.
  if (!o.netcdf.empty() && isEnsemble(stations)) {
    const ExportStation::RunRecord& run = *stations.front().run;
    out << "an ensemble: " << stations.size() << " realizations of the "
        << streamFamilyName(run.realization->family) << " streams of station "
        << (run.stationName.empty() ? stations.front().name : run.stationName) << ", written along a realization "
        << "dimension\n";
  }
  // Comparing the number of extra columns with the first file's is enough here: --et0 applies to
  // all files or to none, so a difference comes from a daily extra file that only some of them
  // have.
  for (size_t i = 1; i < stations.size(); ++i)
    if (stations[i].extras.size() != stations[0].extras.size())
      throw Stop(ExitStatus::kBadInput, o.inputs[i] + ": " +
                                            (stations[i].extras.size() > stations[0].extras.size() ? "has" : "lacks") +
                                            " a daily extra file (NAME.XDY) that " + o.inputs[0] +
                                            " does not; export files that all have one or none");
  if (!o.dssat.empty()) {
    // The writer hands its bytes to a lambda and knows nothing of files. An exception before
    // commit() leaves an earlier output of this name as it was; the CSV and APSIM branches work
    // the same way.
    StagedOutput file(o.dssat);
    writeDssatWeather(stations[0], o.dssatOptions, [&](std::string_view bytes) { file.write(bytes); });
    file.commit();
    out << "wrote " << o.dssat << "\n";
  } else if (!o.swat.empty()) {
    std::error_code failure;
    // A directory that already exists is no error for create_directories, so a repeated export
    // into the same place passes.
    std::filesystem::create_directories(o.swat, failure);
    if (failure) throw Stop(ExitStatus::kBadInput, o.swat + ": cannot make the directory: " + failure.message());
    // Each file waits under its temporary name until all are written, so
    // that a failure leaves an earlier set as it was.
    std::map<std::string, std::unique_ptr<StagedOutput>> files;
    SwatOutput output;
    output.open = [&](const std::string& name) -> ExportSink {
      // The map owns the open files, and its entries stay where they are when others are added.
      // Opening the same name twice would destroy the first StagedOutput and leave its sink with a
      // dangling pointer, so each name may be opened once.
      std::unique_ptr<StagedOutput>& file = files[name];
      file = std::make_unique<StagedOutput>((std::filesystem::path(o.swat) / name).string());
      // The sink outlives this call, so it captures the plain pointer by value and not the local
      // reference.
      StagedOutput* target = file.get();
      return [target](std::string_view bytes) { target->write(bytes); };
    };
    // Closing ends the writing of one file but doesn't put it in place; that waits for the commit
    // loop. at() throws for a name that was never opened.
    output.close = [&](const std::string& name) { files.at(name)->finish(); };
    writeSwatWeather(stations, o.et0.has_value(), output);
    // Reached only when writeSwatWeather has returned without an exception, so an error in any
    // station's data commits no file at all.
    for (auto& [name, file] : files) file->commit();
    out << "wrote the SWAT+ weather files of " << stations.size() << " station" << (stations.size() > 1 ? "s" : "")
        << " and weather-sta.cli to " << o.swat << "\n";
  } else if (!o.csv.empty()) {
    StagedOutput file(o.csv);
    writeExportCsv(stations, [&](std::string_view bytes) { file.write(bytes); });
    file.commit();
    out << "wrote " << o.csv << "\n";
  } else if (!o.apsim.empty()) {
    StagedOutput file(o.apsim);
    writeApsimMet(stations[0], [&](std::string_view bytes) { file.write(bytes); });
    file.commit();
    out << "wrote " << o.apsim << "\n";
  } else {
    // Rebuilds the command line for the file's history, joined with single blanks and without
    // quoting: an argument that contains blanks can't be told apart afterwards.
    std::string history = "kova-stats export";
    for (const std::string& a : arguments) history += " " + a;
    // netCDF is what remains, because parseExport has made sure that one output is set. This
    // writer takes the path itself and not a sink of bytes like the others.
    writeNetcdf(o.netcdf, stations, history);
    out << "wrote " << o.netcdf << "\n";
  }
  return 0;
}

}  // namespace

const Subcommand kExportCommand = {"export", ".DLY files as CSV, CF-1.8 netCDF, APSIM, DSSAT or SWAT+ for other models", kExportUsage,
                                   false, runExport};

}  // namespace kova::stats
