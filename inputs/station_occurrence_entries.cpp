#include "inputs/station_occurrence_entries.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

#include "inputs/model_entry_values.h"

namespace kova {
namespace {

using model_entries::finiteNumber;
using model_entries::kSeasonNames;
using model_entries::shown;
struct OrderName {
  OccurrenceOrder order;
  const char* name;
  size_t values;
};
constexpr OrderName kOrders[] = {
    {OccurrenceOrder::kFirst, "FIRST", 0}, {OccurrenceOrder::kHybrid, "HYBRID", 1}, {OccurrenceOrder::kSecond, "SECOND", 2}};

}  // namespace

std::string readOccurrenceEntry(std::span<const std::string_view> values, StationOccurrenceModel& model,
                                int& season) {
  season = -1;
  const std::string key = kOccurrenceKeyword;
  if (values.empty()) return key + " names no season (DJF, MAM, JJA or SON)";
  for (int s = 0; s < 4; ++s)
    if (values[0] == kSeasonNames[s]) season = s;
  if (season < 0) return key + ": '" + std::string(values[0]) + "' is not a season (DJF, MAM, JJA or SON)";
  const std::string name = key + " " + kSeasonNames[season];
  const OrderName* order = nullptr;
  if (values.size() >= 2)
    for (const OrderName& o : kOrders)
      if (values[1] == o.name) order = &o;
  if (values.size() < 2) return name + " names no order (FIRST, HYBRID or SECOND)";
  if (!order) return name + ": '" + std::string(values[1]) + "' is no order (FIRST, HYBRID or SECOND)";
  const std::string what = name + " " + order->name;
  if (values.size() - 2 != order->values)
    return what + " holds " + std::to_string(values.size() - 2) + " values, not " + std::to_string(order->values);
  SeasonOccurrence o;
  o.order = order->order;
  float* targets[2] = {&o.afterDry, &o.afterWet};
  for (size_t i = 0; i < order->values; ++i) {
    const std::optional<float> v = finiteNumber(values[i + 2]);
    if (!v) return what + ": '" + std::string(values[i + 2]) + "' is not a finite number";
    if (!(std::fabs(*v) <= kLargestLogOddsRatio))
      return what + ": the log odds ratio " + shown(*v) + " is outside -" + shown(kLargestLogOddsRatio) + " to " +
             shown(kLargestLogOddsRatio);
    *targets[i] = *v;
  }
  model.seasons[static_cast<size_t>(season)] = o;
  return "";
}

std::string formatOccurrenceEntry(const SeasonOccurrence& o, int season) {
  char text[80];
  switch (o.order) {
    case OccurrenceOrder::kFirst: std::snprintf(text, sizeof text, "%s FIRST", kSeasonNames[season]); break;
    case OccurrenceOrder::kHybrid:
      std::snprintf(text, sizeof text, "%s HYBRID %.4f", kSeasonNames[season], static_cast<double>(o.afterDry));
      break;
    case OccurrenceOrder::kSecond:
      std::snprintf(text, sizeof text, "%s SECOND %.4f %.4f", kSeasonNames[season], static_cast<double>(o.afterDry),
                    static_cast<double>(o.afterWet));
      break;
  }
  return text;
}

}  // namespace kova
