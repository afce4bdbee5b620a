#include "reports/daily_record.h"

#include "textio/compiled_layout.h"
#include "textio/layout.h"

namespace kova {

void writeDailyRecord(OutputFile& daily, const DailyRecordValues& d, const DailyTrailer& trailer, bool withTrailer) {
  static constexpr CompiledLayout<"(2X,3I4,6F6.2)"> kPlain;
  static const Layout kWithTrailer(
      R"((2X,3I4,4F6.1,F6.2,F6.1,T80,A20,2X,"LAT=",F7.2,2X,"LONG=",F7.2,2X,"ELEV=",F7.1," m",2X,"Y-M-D",2X,3I5))");
  if (!withTrailer) {
    kPlain.write(daily, d.year, d.month, d.dayOfMonth, d.radiation, d.tmax, d.tmin, d.precipitation,
                 d.relativeHumidity, d.windSpeed);
    return;
  }
  const StationParameters& s = *trailer.station;
  kWithTrailer.write(daily, d.year, d.month, d.dayOfMonth, d.radiation, d.tmax, d.tmin, d.precipitation,
                     d.relativeHumidity, d.windSpeed, *trailer.runName, s.latitude, s.longitude, s.elevation,
                     trailer.clock->year, trailer.clock->month, trailer.clock->day);
}

}  // namespace kova
