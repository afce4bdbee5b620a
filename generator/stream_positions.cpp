#include "generator/stream_positions.h"

namespace kova::minstd {
namespace {

// Products of two numbers below p stay below 2^62.
std::int64_t mulMod(std::int64_t a, std::int64_t b) { return (a * b) % kModulus; }

struct PrimePower {
  std::int64_t prime;
  int exponent;
};
constexpr PrimePower kCycleFactors[] = {{2, 1}, {3, 2}, {7, 1}, {11, 1}, {31, 1}, {151, 1}, {331, 1}};

// x with x = residues[i] mod moduli[i] for every factor (the moduli are
// coprime and multiply to the cycle length).
std::int64_t combineResidues(const std::int64_t* residues, const std::int64_t* moduli, int count) {
  std::int64_t x = 0;
  std::int64_t m = 1;
  for (int i = 0; i < count; ++i) {
    // Find t with x + m t = residues[i] (mod moduli[i]) by trying every t:
    // moduli[i] is at most 331.
    std::int64_t t = 0;
    while ((x + m * t) % moduli[i] != residues[i]) ++t;
    x += m * t;
    m *= moduli[i];
  }
  return x;
}

}  // namespace

std::int64_t powerMod(std::int64_t base, std::int64_t exponent) {
  std::int64_t result = 1;
  while (exponent > 0) {
    if (exponent & 1) result = mulMod(result, base);
    base = mulMod(base, base);
    exponent >>= 1;
  }
  return result;
}

std::int32_t stateAt(std::int64_t position) {
  return static_cast<std::int32_t>(powerMod(kMultiplier, positionAfter(position, 0)));
}

std::int64_t positionOf(std::int32_t state) {
  constexpr int kFactorCount = sizeof(kCycleFactors) / sizeof(kCycleFactors[0]);
  std::int64_t residues[kFactorCount];
  std::int64_t moduli[kFactorCount];
  for (int i = 0; i < kFactorCount; ++i) {
    const auto [q, e] = kCycleFactors[i];
    std::int64_t qe = 1;
    for (int k = 0; k < e; ++k) qe *= q;
    // In the subgroup of order q^e: g has order q^e, h = g^x.
    const std::int64_t g = powerMod(kMultiplier, kCycleLength / qe);
    const std::int64_t h = powerMod(state, kCycleLength / qe);
    const std::int64_t gamma = powerMod(g, qe / q);  // of order q
    // x mod q^e digit by digit in base q.
    std::int64_t x = 0;
    std::int64_t qk = 1;
    for (int k = 0; k < e; ++k) {
      // h g^-x has order dividing q^(e-k); raised to q^(e-1-k) it is gamma^digit.
      const std::int64_t gInverseX = powerMod(g, (qe - x) % qe);
      std::int64_t power = qe / (qk * q);
      const std::int64_t target = powerMod(mulMod(h, gInverseX), power);
      std::int64_t digit = 0;
      for (std::int64_t y = 1; y != target && digit < q; y = mulMod(y, gamma)) ++digit;
      x += digit * qk;
      qk *= q;
    }
    residues[i] = x;
    moduli[i] = qe;
  }
  return combineResidues(residues, moduli, kFactorCount);
}

}  // namespace kova::minstd
