#include "reports/daily_record.h"

#include "textio/layout.h"

namespace kova {

void writeDailyRecord(OutputFile& daily, const SimulationClock& clock, const DailyWeather& w,
                      const DailyTrailer& trailer, bool withTrailer) {
  static const Layout kPlain("(2X,3I4,6F6.2)");
  static const Layout kWithTrailer(
      R"((2X,3I4,4F6.1,F6.2,F6.1,T80,A20,2X,"LAT=",F7.2,2X,"LONG=",F7.2,2X,"ELEV=",F7.1," m",2X,"Y-M-D",2X,3I5))");
  if (!withTrailer) {
    kPlain.write(daily, clock.year, clock.month, clock.dayOfMonth, w.radiation, w.tmax, w.tmin,
                 w.recordedPrecipitation, w.relativeHumidity, w.windSpeed);
    return;
  }
  const StationParameters& s = *trailer.station;
  kWithTrailer.write(daily, clock.year, clock.month, clock.dayOfMonth, w.radiation, w.tmax, w.tmin,
                     w.recordedPrecipitation, w.relativeHumidity, w.windSpeed, *trailer.runName, s.latitude,
                     s.longitude, s.elevation, trailer.clock->year, trailer.clock->month, trailer.clock->day);
}

}  // namespace kova
