#include "support/station_files.h"

#include <cstdio>

namespace kova::testing {

std::string monthlyLine(const std::vector<float>& values, int width) {
  std::string line;
  char buf[32];
  for (float v : values) {
    std::snprintf(buf, sizeof buf, "%*.2f", width, static_cast<double>(v));
    line += buf;
  }
  return line;
}

std::vector<std::string> standardStatistics() {
  return {
      "STANDARD TEST STATION",
      "WIDE LAYOUT",
      monthlyLine({-6.5f, -3.2f, 3.9f, 13.4f, 20.6f, 25.6f, 28.5f, 27.1f, 21.8f, 14.9f, 5.3f, -3.0f}, 10),
      monthlyLine({-17.6f, -14.6f, -7.3f, 0.8f, 7.2f, 12.6f, 15.6f, 14.2f, 8.8f, 2.4f, -5.3f, -13.6f}, 10),
      monthlyLine({5.9f, 5.7f, 6.0f, 6.0f, 5.5f, 4.4f, 3.5f, 3.6f, 4.7f, 5.5f, 6.0f, 5.9f}, 10),
      monthlyLine({6.8f, 6.6f, 5.8f, 4.7f, 4.6f, 3.9f, 3.4f, 3.6f, 4.6f, 4.7f, 5.7f, 6.8f}, 10),
      monthlyLine({20.8f, 22.4f, 47.7f, 61.5f, 86.4f, 104.9f, 95.0f, 91.9f, 68.6f, 54.1f, 35.8f, 23.1f}, 10),
      monthlyLine({3.0f, 3.1f, 5.4f, 7.1f, 9.3f, 11.9f, 12.5f, 11.6f, 9.8f, 7.6f, 5.4f, 3.5f}, 10),
      monthlyLine({2.5f, 2.4f, 2.6f, 2.3f, 2.2f, 2.1f, 2.5f, 2.6f, 2.4f, 2.5f, 2.3f, 2.6f}, 10),
      monthlyLine({0.15f, 0.14f, 0.18f, 0.22f, 0.25f, 0.28f, 0.24f, 0.23f, 0.20f, 0.17f, 0.16f, 0.15f}, 10),
      monthlyLine({0.42f, 0.40f, 0.45f, 0.46f, 0.47f, 0.45f, 0.42f, 0.41f, 0.44f, 0.43f, 0.45f, 0.44f}, 10),
      monthlyLine({6.9f, 6.2f, 8.6f, 10.0f, 11.5f, 11.8f, 10.0f, 9.8f, 8.9f, 7.9f, 7.6f, 7.4f}, 10),
      "",
      "",
      "",
      monthlyLine({4.9f, 4.8f, 5.1f, 5.4f, 5.0f, 4.5f, 4.1f, 4.0f, 4.3f, 4.7f, 5.0f, 4.9f}, 10),
  };
}

void writeStation(const RunDirectory& dir, const SiteRun& run, const std::string& dailyWeatherFile) {
  dir.write("KOVAFILE.DAT", {"SITELIST  SITES.LST", "STATLIST  STATS.LST", "WINDLIST  WIND.LST"});
  dir.write("SITES.LST", {"1 SITE1.DAT"});
  dir.write("STATS.LST", {"1 STATS1.DAT 45.00 -93.00"});
  dir.write("WIND.LST", {"1 WIND1.DAT 45.00 -93.00"});
  char params[128];
  std::snprintf(params, sizeof params, "%4d%4d%4d%4d%4d%4d%4d%4d", run.years, run.beginYear, run.beginMonth,
                run.beginDay, 0, run.inputVariablesCode, run.generatorCycles, run.ignoreLeapYears);
  std::vector<std::string> site = {"TEST STATION TITLE ONE", "TITLE TWO", "TITLE THREE", params,
                                   "   45.00  -93.00    1.00  250.00   10.00    0.75    1.30    0.50"};
  if (!dailyWeatherFile.empty()) site.push_back(dailyWeatherFile);
  dir.write("SITE1.DAT", site);
  dir.write("STATS1.DAT", standardStatistics());
  std::vector<std::string> wind = {"WIND HEADER 1", "WIND HEADER 2",
                                   monthlyLine({4.9f, 4.8f, 5.1f, 5.4f, 5.0f, 4.5f, 4.1f, 4.0f, 4.3f, 4.7f, 5.0f, 4.9f}, 6)};
  for (int i = 0; i < 16; ++i) wind.push_back(monthlyLine(std::vector<float>(12, 6.25f), 6));
  dir.write("WIND1.DAT", wind);
}

}  // namespace kova::testing
