/*
 * Places a measured weather file at the start date and then hands out its records day by day. A
 * date is taken from the first record alone; seekStartDate counts the later days on the calendar,
 * so the file must hold one record per day without gaps. readMeasuredDay continues from the
 * position it leaves.
 */
#include "inputs/daily_weather_file.h"

#include "formats/daily_record.h"
#include "records/calendar.h"
#include "textio/layout.h"

namespace kova {

std::string startDateBeyondFileLine() {
  static const Layout kStartDateMessage("(T10,A)");
  std::string message = kStartDateMessage.formatValues("START DATE EXCEEDS WEATHER FILE--WEATHER GENERATED");
  message.resize(message.size() - 2);  // the console ends lines with LF alone
  return message;
}

bool seekStartDate(InputFile& file, RunParameters& run) {
  const Layout& kFirstRecord = daily_record::firstMeasuredLayout();
  const Layout& kSkippedRecord = daily_record::skippedMeasuredLayout();
  file.rewind();
  std::int32_t y = 0, b = 0, k = 0;
  float ignored[7];
  file.require(kFirstRecord.read(file, y, b, k, ignored[0], ignored[1], ignored[2], ignored[3], ignored[4],
                                 ignored[5], ignored[6]));
  if (b < 1)
    file.stopAtLine(1, "month " + std::to_string(b) + " of the first record is not a month");
  const std::int32_t s = run.startDateCode;
  // A file that begins on or after the start date is used from its first record, which the rewind
  // makes the next one again.
  if (y * 10000 + b * 100 + k >= s) {
    file.rewind();
    return true;
  }
  for (;;) {
    int leapFree = leapFreeOf(y, run.ignoreLeapYears);
    if (b > 12) {
      y = y + 1;
      b = 1;
      continue;
    }
    for (; b <= 12; ++b, k = 0) {
      int length = kMonthLength(b) - (b == 2 ? leapFree : 0);
      while (k < length) {
        // k is the day of the last record taken, so the test looks one day ahead. From a first
        // record of 30 January to a start on 1 February, one record is skipped, the 31st's, and
        // the next to be read is the start date's.
        if (y * 10000 + b * 100 + (k + 1) == s) return true;
        ReadResult skipped =
            kSkippedRecord.read(file, ignored[0], ignored[1], ignored[2], ignored[3], ignored[4], ignored[5], ignored[6]);
        if (!skipped.ok()) {
          if (skipped.condition == ReadCondition::kReadError)
            file.warnAtLine(file.lineNumber(), skipped.detail + "; the run is generated");
          run.inputVariablesCode = 0;
          return false;
        }
        k = k + 1;
      }
    }
    y = y + 1;
    b = 1;
    k = 0;
  }
}

bool readMeasuredDay(InputFile& file, MeasuredDay& d) {
  const Layout& kMeasuredDay = daily_record::measuredDayLayout();
  ReadResult result =
      kMeasuredDay.read(file, d.radiation, d.tmax, d.tmin, d.precipitation, d.relativeHumidity, d.windSpeed);
  if (result.condition == ReadCondition::kReadError)
    file.warnAtLine(file.lineNumber(), result.detail + "; the rest of the run is generated");
  return result.ok();
}

}  // namespace kova
