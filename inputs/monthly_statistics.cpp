#include "inputs/monthly_statistics.h"

#include "textio/layout.h"

namespace kova {

StatisticsLayout probeStatisticsLayout(std::string_view line3) {
  std::string first(line3.substr(0, 10));
  first.resize(10, ' ');
  float ignored = 0.0f;
  return parseRealField(first, 0, ignored) ? StatisticsLayout::kWide : StatisticsLayout::kNarrow;
}

void readMonthlyStatistics(InputFile& file, StationParameters& s) {
  static const Layout kSkipRecord("()");
  static const Layout kProbe("(A10)");
  static const Layout kWide("(12F10.0)");
  static const Layout kNarrow("(12F6.0)");
  file.rewind();
  file.require(kSkipRecord.read(file));
  file.require(kSkipRecord.read(file));
  std::string probe(10, ' ');
  file.require(kProbe.read(file, FieldTarget(probe, 10)));
  file.backspace();
  const Layout& layout = probeStatisticsLayout(probe) == StatisticsLayout::kWide ? kWide : kNarrow;
  MonthlyValues* lines[] = {&s.TMX, &s.TMN, &s.SDMX, &s.SDMN, &s.PRCP, &s.SDRF(), &s.SKRF(),
                            &s.PWD(), &s.PWW(), &s.DAYP, &s.ALPH, &s.RAD,  &s.TDP,  &s.statisticsWindSpeed};
  for (MonthlyValues* line : lines) {
    FieldTarget targets[12] = {
        line->values[0], line->values[1], line->values[2], line->values[3], line->values[4],  line->values[5],
        line->values[6], line->values[7], line->values[8], line->values[9], line->values[10], line->values[11]};
    file.require(layout.read(file, std::span<const FieldTarget>(targets)));
  }
}

}  // namespace kova
