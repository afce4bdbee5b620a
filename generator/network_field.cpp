#include "generator/network_field.h"

#include <cmath>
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
      if (m.n != n_ || !choleskyLower(m, lower_[static_cast<size_t>(v)][static_cast<size_t>(month - 1)]))
        throw std::logic_error("network matrix without a Cholesky factor");
    }
  e_.resize(static_cast<size_t>(n_));
}

double NetworkField::nextNormal() {
  // Box-Muller, both branches: two uniform numbers in (0, 1] make two
  // independent standard normal deviates.
  if (haveSpare_) {
    haveSpare_ = false;
    return spare_;
  }
  const double u1 = uniformOpenBelow(stream_.next());
  const double u2 = uniformOpenBelow(stream_.next());
  const double radius = std::sqrt(-2.0 * std::log(u1));
  const double angle = 6.283185307179586 * u2;
  spare_ = radius * std::sin(angle);
  haveSpare_ = true;
  return radius * std::cos(angle);
}

float NetworkField::uniformOf(double z) {
  const auto u = static_cast<float>(0.5 * std::erfc(-z * 0.7071067811865476));
  return u < 0x1p-32f ? 0x1p-32f : u;
}

void NetworkField::nextDay(int month, SharedDraws* out) {
  const size_t n = static_cast<size_t>(n_);
  auto correlated = [&](SharedVariable v, auto&& store) {
    for (size_t j = 0; j < n; ++j) e_[j] = nextNormal();
    const std::vector<double>& lower = lower_[static_cast<size_t>(v)][static_cast<size_t>(month - 1)];
    for (size_t i = 0; i < n; ++i) {
      const double* row = lower.data() + i * n;
      double z = 0.0;
      for (size_t j = 0; j <= i; ++j) z += row[j] * e_[j];
      store(out[i], z);
    }
  };
  correlated(SharedVariable::kOccurrence, [](SharedDraws& d, double z) { d.wetDry = uniformOf(z); });
  // The modified exponential amount falls as its uniform number rises: it
  // takes Phi(-z), so that a high z is a large amount in both forms and
  // stations of different forms stay positively dependent.
  correlated(SharedVariable::kAmount, [](SharedDraws& d, double z) {
    d.amountUniform = uniformOf(-z);
    d.amountNormal = static_cast<float>(z);
  });
  for (size_t k = 0; k < 3; ++k)
    correlated(SharedVariable::kResidual, [k](SharedDraws& d, double z) { d.residual[k] = static_cast<float>(z); });
}

}  // namespace kova
