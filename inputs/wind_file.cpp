#include "inputs/wind_file.h"

#include <cmath>

#include "inputs/monthly_statistics.h"
#include "textio/layout.h"

namespace kova {

void openWindFile(InputFile& file, const std::string& name, FileSystem& files, const NamedBy& namedBy) {
  static const Layout kSkipRecord("()");
  file.open(name, files, namedBy);
  for (int header = 0; header < wind_file::kHeaderLines; ++header) file.require(kSkipRecord.read(file));
}

void readWindSpeeds(InputFile& file, StationParameters& s) {
  readMonthlyLine(file, wind_file::lineLayout(), s.WSPD);
  for (int m = 1; m <= 12; ++m)
    if (s.WSPD[m] < 1e-10f) s.WSPD[m] = s.statisticsWindSpeed[m];
  float sum = 0.0f;
  for (int m = 1; m <= 12; ++m) sum = sum + s.WSPD[m];
  s.annualMeanWSPD = sum / 12.0f;
}

void readWindDirections(InputFile& file, StationParameters& s) {
  MonthlyValues direction;
  for (int line = 1; line <= wind_file::kDirectionLines; ++line)
    readMonthlyLine(file, wind_file::lineLayout(), direction);
  if (s.WSPD[1] > 0.0f) {
    float g = powerLogIntegral(s.windPower);
    for (int m = 1; m <= 12; ++m) s.windScale[m] = s.WSPD[m] / g;
  } else {
    for (int m = 1; m <= 12; ++m) s.windScale[m] = s.WSPD[m];
  }
}

float powerLogIntegral(float a) {
  float h = 0.1f;
  float x = 1.0f;
  float previous = 0.0f;
  float sum = 0.0f;
  for (;;) {
    float next = x - h;
    if (next > 0.0f) {
      float f = std::pow(-std::log(next), a);
      float area = h * (previous + f);
      sum = sum + area;
      previous = f;
      x = next;
      if (area < 0.1f) continue;
    }
    h = h * 0.5f;
    if (!(h > 0.0001f)) break;
  }
  return sum * 0.5f;
}

}  // namespace kova
