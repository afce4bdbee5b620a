#include "generator/network_field.h"

#include <cmath>
#include <algorithm>
#include <cstddef>
#include <stdexcept>

#include "generator/correlation_repair.h"

namespace kova {
namespace {

// The field's sequence: a PCG32 stream whose starting point and increment
// no run's stream shares (every realization stream of the PCG32 family
// derives from one increment, fixed in generator/realizations.cpp).
constexpr std::uint64_t kFieldInitialState = 0x6b6f76616e657477ULL;  // "kovanetw"
constexpr std::uint64_t kFieldSequenceBase = 0x4e45545749454c44ULL;  // "NETWIELD"

Pcg32 fieldStream(const Realization& realization) {
  const std::uint64_t family = realization.family == StreamFamily::kPcg32 ? 1u : 0u;
  const std::uint64_t sequence =
      kFieldSequenceBase ^ ((static_cast<std::uint64_t>(static_cast<std::uint32_t>(realization.number)) << 1u) | family);
  return Pcg32::seeded(kFieldInitialState, sequence);
}

double uniformOpenBelow(std::uint32_t x) { return (static_cast<double>(x) + 1.0) * 0x1p-32; }

}  // namespace

NetworkField::NetworkField(const NetworkDescription& network, const Realization& realization)
    : n_(static_cast<int>(network.stations.size())), stream_(fieldStream(realization)) {
  for (int v = 0; v < kSharedVariables; ++v)
    for (int month = 1; month <= 12; ++month) {
      const CorrelationMatrix& m = network.of(static_cast<SharedVariable>(v), month).matrix;
      std::vector<double> lower;
      if (m.n != n_ || !choleskyLower(m, lower)) throw std::logic_error("network matrix without a Cholesky factor");
      // Kept by columns: column j holds L[i][j] at j n + i.
      std::vector<double>& columns = lower_[static_cast<size_t>(v)][static_cast<size_t>(month - 1)];
      const size_t n = static_cast<size_t>(n_);
      columns.assign(n * n, 0.0);
      for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j <= i; ++j) columns[j * n + i] = lower[i * n + j];
    }
  e_.resize(static_cast<size_t>(n_));
  z_.resize(static_cast<size_t>(n_));
}

double NetworkField::nextNormal() {
  // Marsaglia's polar method: a point uniform in the unit disc makes two
  // independent standard normal deviates without a sine or cosine.
  if (haveSpare_) {
    haveSpare_ = false;
    return spare_;
  }
  double x = 0.0, y = 0.0, r = 0.0;
  do {
    x = 2.0 * uniformOpenBelow(stream_.next()) - 1.0;
    y = 2.0 * uniformOpenBelow(stream_.next()) - 1.0;
    r = x * x + y * y;
  } while (r >= 1.0 || r == 0.0);
  const double f = std::sqrt(-2.0 * std::log(r) / r);
  spare_ = y * f;
  haveSpare_ = true;
  return x * f;
}

float NetworkField::uniformOf(double z) {
  const auto u = static_cast<float>(0.5 * std::erfc(-z * 0.7071067811865476));
  return u < 0x1p-32f ? 0x1p-32f : u;
}

void NetworkField::nextDay(int month, SharedDraws* out) {
  const size_t n = static_cast<size_t>(n_);
  // z = L e column by column: each z[i] still sums its terms in the order
  // j = 0..i, and the stations' sums run side by side.
  auto correlated = [&](SharedVariable v) {
    for (size_t j = 0; j < n; ++j) e_[j] = nextNormal();
    const std::vector<double>& columns = lower_[static_cast<size_t>(v)][static_cast<size_t>(month - 1)];
    std::fill(z_.begin(), z_.end(), 0.0);
    for (size_t j = 0; j < n; ++j) {
      const double* column = columns.data() + j * n;
      const double e = e_[j];
      for (size_t i = j; i < n; ++i) z_[i] += column[i] * e;
    }
  };
  correlated(SharedVariable::kOccurrence);
  for (size_t i = 0; i < n; ++i) out[i].wetDry = uniformOf(z_[i]);
  correlated(SharedVariable::kAmount);
  for (size_t i = 0; i < n; ++i) out[i].amountNormal = static_cast<float>(z_[i]);
  for (size_t k = 0; k < 3; ++k) {
    correlated(SharedVariable::kResidual);
    for (size_t i = 0; i < n; ++i) out[i].residual[k] = static_cast<float>(z_[i]);
  }
}

}  // namespace kova
