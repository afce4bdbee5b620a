#include "inputs/monthly_statistics.h"

#include "textio/layout.h"

namespace kova {

StatisticsLayout probeStatisticsLayout(std::string_view line3) {
  std::string first(line3.substr(0, 10));
  first.resize(10, ' ');
  float ignored = 0.0f;
  return parseRealField(first, 0, ignored) ? StatisticsLayout::kWide : StatisticsLayout::kNarrow;
}

const Layout& statisticsLineLayout(StatisticsLayout layout) {
  static const Layout kWide("(12F10.0)");
  static const Layout kNarrow("(12F6.0)");
  return layout == StatisticsLayout::kWide ? kWide : kNarrow;
}

void readMonthlyStatistics(InputFile& file, StationParameters& s) {
  static const Layout kSkipRecord("()");
  static const Layout kProbe("(A10)");
  file.rewind();
  file.require(kSkipRecord.read(file));
  file.require(kSkipRecord.read(file));
  std::string probe(10, ' ');
  file.require(kProbe.read(file, FieldTarget(probe, 10)));
  file.backspace();
  const Layout& layout = statisticsLineLayout(probeStatisticsLayout(probe));
  MonthlyValues* lines[] = {&s.TMX, &s.TMN, &s.SDMX, &s.SDMN, &s.PRCP, &s.SDRF(), &s.SKRF(),
                            &s.PWD(), &s.PWW(), &s.DAYP, &s.ALPH, &s.RAD,  &s.TDP,  &s.statisticsWindSpeed};
  for (MonthlyValues* line : lines) readMonthlyLine(file, layout, *line);
}

void readMonthlyLine(InputFile& file, const Layout& layout, MonthlyValues& v) {
  FieldTarget targets[12] = {v.values[0], v.values[1], v.values[2], v.values[3], v.values[4],  v.values[5],
                             v.values[6], v.values[7], v.values[8], v.values[9], v.values[10], v.values[11]};
  file.require(layout.read(file, std::span<const FieldTarget>(targets)));
}

}  // namespace kova
