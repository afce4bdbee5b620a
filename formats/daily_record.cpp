#include "formats/daily_record.h"

#include "textio/layout.h"

namespace kova::daily_record {

void writeWithTrailer(OutputFile& daily, const DailyRecordValues& d, const DailyTrailerValues& t) {
  static const Layout kWithTrailer(kTrailerNotation);
  kWithTrailer.write(daily, d.year, d.month, d.dayOfMonth, d.radiation, d.tmax, d.tmin, d.precipitation,
                     d.relativeHumidity, d.windSpeed, t.runName, t.latitude, t.longitude, t.elevation, t.year, t.month,
                     t.day);
}

const Layout& firstMeasuredLayout() {
  static const Layout kFirst(kFirstMeasuredNotation);
  return kFirst;
}

const Layout& skippedMeasuredLayout() {
  static const Layout kSkipped(kSkippedMeasuredNotation);
  return kSkipped;
}

const Layout& measuredDayLayout() {
  static const Layout kDay(kMeasuredDayNotation);
  return kDay;
}

std::optional<std::int32_t> followedYear(std::string_view yearField, const std::optional<RecordDate>& previous,
                                         std::int32_t month, std::int32_t day) {
  if (yearField.find('*') == std::string_view::npos || !previous) return std::nullopt;
  const bool later = month > previous->month || (month == previous->month && day > previous->day);
  return previous->year + (later ? 0 : 1);
}

}  // namespace kova::daily_record
