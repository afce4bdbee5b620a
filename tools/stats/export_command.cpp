// kova-stats export: .DLY files as CSV or CF netCDF for other models.
#include "tools/stats/export.h"
#include "tools/stats/netcdf_writer.h"
#include "tools/stats/option_values.h"
#include "tools/stats/station_files.h"
#include "tools/stats/subcommand.h"

namespace kova::stats {

namespace {

constexpr const char* kExportUsage = R"(usage: kova-stats export FILE.DLY... (--csv OUT.csv | --netcdf OUT.nc)
       kova-stats export FILE.DLY --apsim OUT.met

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

The station of each file is the run named in its station trailer (the
record of 15 January of the first year); a file without one (a run that
started later) takes the site file of the run of the same name in the
working directory that holds it.

Options:
  --csv FILE         CSV file to write
  --netcdf FILE      netCDF file to write
  --apsim FILE       APSIM .met file to write (one .DLY file)
  --names LIST       station names to use instead, one per file,
                     comma-separated (names must differ)
)";

struct ExportOptions {
  std::vector<std::string> inputs;
  std::string csv, netcdf, apsim;
  std::vector<std::string> names;
};

ExportOptions parseExport(const std::vector<std::string>& arguments) {
  ExportOptions o;
  ArgumentCursor cursor(arguments);
  while (!cursor.done()) {
    const std::string& a = cursor.next();
    if (a == "--csv") o.csv = cursor.value(a);
    else if (a == "--netcdf") o.netcdf = cursor.value(a);
    else if (a == "--apsim") o.apsim = cursor.value(a);
    else if (a == "--names") {
      const std::string& list = cursor.value(a);
      size_t start = 0;
      while (true) {
        size_t comma = list.find(',', start);
        o.names.push_back(list.substr(start, comma == std::string::npos ? comma : comma - start));
        if (o.names.back().empty()) throw UsageError("--names has an empty name");
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
    }
    else if (looksLikeOption(a)) throw UsageError("unknown option " + a);
    else o.inputs.push_back(a);
  }
  if (o.inputs.empty()) throw UsageError("export needs at least one .DLY file");
  if (!o.names.empty() && o.names.size() != o.inputs.size())
    throw UsageError("--names gives " + std::to_string(o.names.size()) + " names for " +
                     std::to_string(o.inputs.size()) + " files");
  if (!o.csv.empty() + !o.netcdf.empty() + !o.apsim.empty() != 1)
    throw UsageError("export writes one of --csv FILE, --netcdf FILE or --apsim FILE");
  if (!o.apsim.empty() && o.inputs.size() != 1) throw UsageError("--apsim writes the file of one station: give one .DLY");
  if (!o.netcdf.empty() && !netcdfSupported())
    throw UsageError("this kova-stats was built without netCDF support (install libnetcdf-dev and build again)");
  return o;
}

int runExport(const std::vector<std::string>& arguments, std::ostream& out, std::ostream&) {
  const ExportOptions o = parseExport(arguments);
  std::vector<ExportStation> stations;
  for (const std::string& input : o.inputs) {
    stations.push_back(readExportStation(input));
    ExportStation& s = stations.back();
    if (!o.names.empty()) s.name = o.names[stations.size() - 1];
    out << input << ": station " << s.name << " (" << s.daily.dates.size() << " days from "
        << isoDate(s.daily.dates.front()) << " to " << isoDate(s.daily.dates.back()) << "; position from "
        << s.positionSource << ")\n";
  }
  for (size_t i = 0; i < stations.size(); ++i)
    for (size_t j = 0; j < i; ++j)
      if (stations[i].name == stations[j].name)
        throw StatsError(o.inputs[i] + ": station " + stations[i].name + " is also the station of " + o.inputs[j] +
                         " (--names gives each file a name of its own)");
  if (!o.netcdf.empty() && isEnsemble(stations)) {
    const ExportStation::RunRecord& run = *stations.front().run;
    out << "an ensemble: " << stations.size() << " realizations of the "
        << streamFamilyName(run.realization->family) << " streams of station "
        << (run.stationName.empty() ? stations.front().name : run.stationName) << ", written along a realization "
        << "dimension\n";
  }
  if (!o.csv.empty()) {
    writeFileAtomically(o.csv, formatExportCsv(stations));
    out << "wrote " << o.csv << "\n";
  } else if (!o.apsim.empty()) {
    writeFileAtomically(o.apsim, formatApsimMet(stations[0]));
    out << "wrote " << o.apsim << "\n";
  } else {
    std::string history = "kova-stats export";
    for (const std::string& a : arguments) history += " " + a;
    writeNetcdf(o.netcdf, stations, history);
    out << "wrote " << o.netcdf << "\n";
  }
  return 0;
}

}  // namespace

const Subcommand kExportCommand = {"export", ".DLY files as CSV, CF-1.8 netCDF or APSIM .met for other models", kExportUsage,
                                   false, runExport};

}  // namespace kova::stats
