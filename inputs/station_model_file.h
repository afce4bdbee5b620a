#pragma once

#include <string>
#include <vector>

#include "records/station_model.h"
#include "textio/text_file.h"

namespace kova {

// The station model file: the opt-in fitted parameters of a station, kept
// beside its monthly statistics file under the statistics file's name with
// kStationModelSuffix appended (SEATTLE.STA -> SEATTLE.STA.FIT). A station
// without one is generated exactly as before; docs/input-reference.md gives
// the format.
//
// Its first line is kStationModelHeader. Every other line is blank, a
// comment from '#' to its end, or an entry: a keyword and its values,
// separated by blanks. Monthly entries hold twelve values, January first;
// matrix entries a season (DJF, MAM, JJA, SON) and nine values row by row.
inline constexpr const char* kStationModelSuffix = ".FIT";
inline constexpr const char* kStationModelHeader = "KOVA STATION MODEL 1";

std::string stationModelFileName(const std::string& statisticsFileName);

// What the reader found, for kova --check: one line per entry, and the
// repairs made to the correlation matrices of a season.
struct StationModelNotes {
  std::vector<std::string> entries;
  struct Repair {
    long line = 0;
    std::string what;
  };
  std::vector<Repair> repairs;
};

// Reads the whole file. A line that is no entry of the format, a value that
// is no finite number, an entry given twice, a group given in part, a
// standard deviation that is not above 0, a mean minimum above the mean
// maximum, or a correlation outside -1..1 (lag 0: not symmetric, diagonal
// not 1) stops the program at that line. Correlation matrices that are
// inconsistent are not errors: they are repaired (residual_dependence.h)
// and each repair is noted.
StationModel readStationModel(InputFile& file, StationModelNotes* notes = nullptr);

// "season DJF: lag-0 matrix shrunk by 0.031 towards the identity ..." for
// each season whose matrices the generator repairs; empty when none is.
std::vector<StationModelNotes::Repair> correlationRepairs(const StationModel& model);

}  // namespace kova
