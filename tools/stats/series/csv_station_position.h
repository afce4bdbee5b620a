#pragma once

#include <optional>
#include <string>

namespace kova::stats {

// The station position a CSV of daily observations may carry in its own
// columns, as GHCN-Daily CSV downloads do: LATITUDE and LONGITUDE (decimal
// degrees, north and east positive) and ELEVATION (metres), repeated on
// every row. Column names are matched without regard to case.
struct CsvStationPosition {
  std::optional<double> latitude, longitude, elevation;
  int line = 0;  // the row they were taken from
};

// The values of the first row that has any of the three, or nothing when
// the file has none of the columns (or is not CSV). Reads only as far as
// that row. Throws Stop naming the file and line for a value that is
// not a number.
std::optional<CsvStationPosition> readCsvStationPosition(const std::string& path);

}  // namespace kova::stats
