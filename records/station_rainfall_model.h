#pragma once

#include <array>

namespace kova {

// The fitted distribution of wet-day amounts in one season. Amounts are
// held in units of the month: y = (amount - 0.1 mm) / (m - 0.1 mm), with m
// the month's mean amount of a wet day, so one season's shape serves its
// three months and each month keeps the mean of its statistics. The
// generator divides each draw by the distribution's mean (meanOf), which a
// fit leaves near 1, so that the mean is held exactly.
//
// kMixedExponential: weight w of the component of mean smallMean, 1 - w of
// the one of mean largeMean (Wilks 1998).
// kGammaPareto: a gamma body (shape, scale) cut at threshold, holding
// 1 - tailShare of the days; above the threshold the excess is generalized
// Pareto (tailScale, tailShape xi; Coles 2001, ch. 4).
enum class AmountDistribution { kMixedExponential, kGammaPareto };

struct RainfallAmounts {
  AmountDistribution distribution = AmountDistribution::kMixedExponential;
  float weight = 0.0f, smallMean = 0.0f, largeMean = 0.0f;
  float shape = 0.0f, scale = 0.0f, threshold = 0.0f, tailShare = 0.0f, tailScale = 0.0f, tailShape = 0.0f;
};

// One entry per season (DJF, MAM, JJA, SON, as station_model.h counts them).
struct StationRainfallModel {
  std::array<RainfallAmounts, 4> seasons{};
  std::array<long, 4> lines{};  // where each season's entry is
};

}  // namespace kova
