#include "inputs/station_lists.h"

#include "records/run_parameters.h"
#include "textio/layout.h"
#include "textio/list_reader.h"

namespace kova {

std::optional<ListedName> findByNumber(InputFile& list, int number) {
  ListReader reader(list);
  for (;;) {
    std::int32_t entryNumber = 0;
    std::string fileName(kFileNameLength, ' ');
    if (!reader.read(entryNumber, FieldTarget(fileName, kFileNameLength)).ok()) {
      list.rewind();
      return std::nullopt;
    }
    if (entryNumber == number) {
      ListedName found{fileName, list.lineNumber()};
      list.rewind();
      return found;
    }
  }
}

std::optional<ListedName> findNearest(InputFile& list, float latitude, float longitude) {
  ListReader reader(list);
  float best = kNoStationDistance;
  std::optional<ListedName> chosen;
  for (;;) {
    std::int32_t entryNumber = 0;
    std::string fileName(kFileNameLength, ' ');
    float entryLatitude = 0.0f;
    float entryLongitude = 0.0f;
    if (!reader.read(entryNumber, FieldTarget(fileName, kFileNameLength), entryLatitude, entryLongitude).ok()) {
      list.rewind();
      return chosen;
    }
    float dLat = entryLatitude - latitude;
    float dLon = entryLongitude - longitude;
    float d = dLat * dLat + dLon * dLon;
    if (d <= best) {
      chosen = ListedName{fileName, list.lineNumber()};
      best = d;
    }
  }
}

std::optional<ListedName> chooseStationFile(InputFile& list, StationPick pick, int number, float latitude,
                                            float longitude, const std::optional<ListedName>& previous) {
  switch (pick) {
    case StationPick::kByNumber:
      return findByNumber(list, number);
    case StationPick::kNearest:
      if (std::optional<ListedName> nearest = findNearest(list, latitude, longitude)) return nearest;
      return previous;
    case StationPick::kPrevious:
      list.rewind();
      return previous;
  }
  return previous;
}

std::string siteNotInListLine(int siteNumber) {
  return freeFormLineOf("SITE NO = ", siteNumber, " NOT IN SITE LIST FILE");
}

std::string statisticsNotInListLine(int statisticsNumber) {
  return freeFormLineOf("WPM1 NO = ", statisticsNumber, " NOT IN WPM1 LIST FILE");
}

void writeWindNotInList(OutputFile& summary, int windNumber) {
  static const Layout kLine(R"((T10,A,I8,A))");
  kLine.write(summary, "WIND NO = ", windNumber, "NOT IN MO WIND LIST FILE");
}

}  // namespace kova
