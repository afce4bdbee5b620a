#include "inputs/monthly_statistics.h"

#include "textio/layout.h"

namespace kova {

void readMonthlyStatistics(InputFile& file, StationParameters& s) {
  static const Layout kSkipRecord("()");
  file.rewind();
  for (int header = 0; header < statistics_file::kHeaderLines; ++header) file.require(kSkipRecord.read(file));
  const Layout& probe = statistics_file::probeLayout();
  std::string probed(static_cast<size_t>(statistics_file::fieldWidth(StatisticsLayout::kWide)), ' ');
  file.require(probe.read(file, FieldTarget(probed, static_cast<int>(probed.size()))));
  file.backspace();
  const Layout& layout = statistics_file::lineLayout(statistics_file::probe(probed));
  for (const statistics_file::LineEntry& line : statistics_file::kLines) readMonthlyLine(file, layout, line.member(s));
}

void readMonthlyLine(InputFile& file, const Layout& layout, MonthlyValues& v) {
  FieldTarget targets[12] = {v.values[0], v.values[1], v.values[2], v.values[3], v.values[4],  v.values[5],
                             v.values[6], v.values[7], v.values[8], v.values[9], v.values[10], v.values[11]};
  file.require(layout.read(file, std::span<const FieldTarget>(targets)));
}

}  // namespace kova
