#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kova::stats {

// One record of a CSV file and the line it starts on (from 1).
struct CsvRecord {
  std::vector<std::string> fields;
  int line = 0;
};

// Splits CSV text into records as RFC 4180 defines them: fields separated by
// commas, records by a line end (CR LF, or a lone LF), a field in double
// quotes may hold commas, line ends and doubled quotes ("" for one "). Two
// leniencies: blanks around a quoted field are dropped, and the last record
// may lack its line end. A record that is one empty field (a blank line) is
// left out. Unquoted fields are kept as written, blanks included.
// Throws Stop "SOURCE, line N: ..." for a quoted field that is never
// closed or that is followed by anything but a comma or the record's end.
// `firstLine` numbers the text's first line.
std::vector<CsvRecord> splitCsvRecords(std::string_view text, const std::string& source, int firstLine = 1);

}  // namespace kova::stats
