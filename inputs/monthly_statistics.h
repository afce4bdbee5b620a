#pragma once

#include <string_view>

#include "records/station_parameters.h"
#include "textio/text_file.h"

namespace kova {

class Layout;

enum class StatisticsLayout { kWide, kNarrow };

// The layout probe: the first ten characters of line 3 (padded with blanks)
// read as one F10.0 number decide the wide layout; a read error the narrow.
StatisticsLayout probeStatisticsLayout(std::string_view line3);
// The layout of every line of twelve monthly values.
const Layout& statisticsLineLayout(StatisticsLayout layout);

// Reads one line of twelve monthly values, January first, with `layout`;
// its end or an unreadable field stops the program.
void readMonthlyLine(InputFile& file, const Layout& layout, MonthlyValues& values);

// Reads the monthly statistics file from its first line into the monthly
// statistics fields; its end or an unreadable field stops the program.
void readMonthlyStatistics(InputFile& file, StationParameters& station);

}  // namespace kova
