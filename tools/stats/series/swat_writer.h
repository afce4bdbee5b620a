#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tools/stats/series/export.h"

namespace kova::stats {

// SWAT+ measured weather inputs, laid out as the SWAT+ input documentation
// (SWAT+ IO documentation, "Climate": weather-sta.cli, pcp.cli and pcp
// data files, tmp.cli, slr.cli, hmd.cli, wnd.cli) describes them. Each
// station has one data file per variable, NAME.pcp (mm), NAME.tmp (Tmax and
// Tmin, °C), NAME.slr (MJ m-2), NAME.hmd (relative humidity, fraction) and
// NAME.wnd (m/s), and with export --et0 NAME.pet (mm); each is a title line,
// the header "nbyr tstep lat lon elev", that line's values (tstep 0: daily)
// and then "year jday value(s)" a day, -99.0 where missing. pcp.cli and the
// others list the data files under a title and the header "filename";
// weather-sta.cli names, a station a line, its files under the header
// "name wgn pcp tmp slr hmd wnd pet atmo_dep", null where there is none.
//
// No weather-wgn.cli is written: SWAT+'s generator statistics are not
// kova's (its daily precipitation deviation and skew count dry days, and it
// needs the maximum half-hour rain and the dew point), so there is no clean
// mapping from the statistics file.

// Where the files go: open(NAME) gives the sink of file NAME, close(NAME)
// says it is whole. A station's data files are written together in one
// pass over its records, then closed; the lists come last.
struct SwatOutput {
  std::function<ExportSink(const std::string& name)> open;
  std::function<void(const std::string& name)> close;
};

// The files of the stations, with LF line ends. Throws Stop, before
// any file is opened, for two stations of one SWAT+ name.
void writeSwatWeather(const std::vector<ExportStation>& stations, bool withEt0, const SwatOutput& output);
// The same, by file name.
std::map<std::string, std::string> formatSwatWeather(const std::vector<ExportStation>& stations, bool withEt0);

// A station name SWAT+ can read as one free-format item: letters, digits,
// '_', '-' and '.', anything else turned into '_'.
std::string swatStationName(const std::string& name);

}  // namespace kova::stats
