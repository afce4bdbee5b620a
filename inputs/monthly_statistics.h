#pragma once

#include <string_view>

#include "formats/statistics_file.h"
#include "records/station_parameters.h"
#include "textio/text_file.h"

namespace kova {

class Layout;

// Reads one line of twelve monthly values, January first, with `layout`;
// its end or an unreadable field stops the program.
void readMonthlyLine(InputFile& file, const Layout& layout, MonthlyValues& values);

// Reads the monthly statistics file (formats/statistics_file.h) from its
// first line into the monthly statistics fields; its end or an unreadable field stops the program.
void readMonthlyStatistics(InputFile& file, StationParameters& station);

}  // namespace kova
