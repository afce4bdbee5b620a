#include "inputs/station_rainfall_entries.h"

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
constexpr const char* kMixedExponential = "MIXED-EXP";
constexpr const char* kGammaPareto = "GAMMA-GPD";

}  // namespace

std::string readAmountsEntry(std::span<const std::string_view> values, StationRainfallModel& model, int& season) {
  season = -1;
  const std::string key = kAmountsKeyword;
  if (values.empty()) return key + " names no season (DJF, MAM, JJA or SON)";
  for (int s = 0; s < 4; ++s)
    if (values[0] == kSeasonNames[s]) season = s;
  if (season < 0) return key + ": '" + std::string(values[0]) + "' is not a season (DJF, MAM, JJA or SON)";
  const std::string name = key + " " + kSeasonNames[season];
  if (values.size() < 2) return name + " names no distribution (" + kMixedExponential + " or " + kGammaPareto + ")";
  RainfallAmounts a;
  size_t expected = 0;
  if (values[1] == kMixedExponential) {
    a.distribution = AmountDistribution::kMixedExponential;
    expected = 3;
  } else if (values[1] == kGammaPareto) {
    a.distribution = AmountDistribution::kGammaPareto;
    expected = 6;
  } else {
    return name + ": '" + std::string(values[1]) + "' is no distribution (" + kMixedExponential + " or " +
           kGammaPareto + ")";
  }
  const std::string what = name + " " + std::string(values[1]);
  if (values.size() - 2 != expected)
    return what + " holds " + std::to_string(values.size() - 2) + " values, not " + std::to_string(expected);
  float x[6] = {};
  for (size_t i = 0; i < expected; ++i) {
    const std::optional<float> v = finiteNumber(values[i + 2]);
    if (!v) return what + ": '" + std::string(values[i + 2]) + "' is not a finite number";
    x[i] = *v;
  }
  auto positive = [&](float v, const char* label) -> std::string {
    return v > 0.0f ? "" : what + ": the " + label + " is " + shown(v) + ", not above 0";
  };
  auto share = [&](float v, const char* label) -> std::string {
    return v > 0.0f && v < 1.0f ? "" : what + ": the " + label + " " + shown(v) + " is not between 0 and 1";
  };
  std::string error;
  if (a.distribution == AmountDistribution::kMixedExponential) {
    a.weight = x[0], a.smallMean = x[1], a.largeMean = x[2];
    for (const std::string& e : {share(a.weight, "weight"), positive(a.smallMean, "small mean"),
                                 positive(a.largeMean, "large mean")})
      if (error.empty()) error = e;
    if (error.empty() && a.smallMean > a.largeMean)
      error = what + ": the small mean " + shown(a.smallMean) + " is above the large mean " + shown(a.largeMean);
  } else {
    a.shape = x[0], a.scale = x[1], a.threshold = x[2], a.tailShare = x[3], a.tailScale = x[4], a.tailShape = x[5];
    for (const std::string& e : {positive(a.shape, "shape"), positive(a.scale, "scale"),
                                 positive(a.threshold, "threshold"), share(a.tailShare, "tail share"),
                                 positive(a.tailScale, "tail scale")})
      if (error.empty()) error = e;
    if (error.empty() && !(a.tailShape >= -0.5f && a.tailShape <= 0.5f))
      error = what + ": the tail shape " + shown(a.tailShape) + " is outside -0.5 to 0.5";
  }
  if (!error.empty()) return error;
  model.seasons[static_cast<size_t>(season)] = a;
  return "";
}

std::string formatAmountsEntry(const RainfallAmounts& a, int season) {
  char text[200];
  if (a.distribution == AmountDistribution::kMixedExponential)
    std::snprintf(text, sizeof text, "%s %s %.4f %.5f %.5f", kSeasonNames[season], kMixedExponential,
                  static_cast<double>(a.weight), static_cast<double>(a.smallMean), static_cast<double>(a.largeMean));
  else
    std::snprintf(text, sizeof text, "%s %s %.5f %.5f %.5f %.5f %.5f %.5f", kSeasonNames[season], kGammaPareto,
                  static_cast<double>(a.shape), static_cast<double>(a.scale), static_cast<double>(a.threshold),
                  static_cast<double>(a.tailShare), static_cast<double>(a.tailScale),
                  static_cast<double>(a.tailShape));
  return text;
}

}  // namespace kova
