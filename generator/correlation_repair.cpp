#include "generator/correlation_repair.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace kova {
namespace {

size_t index(int n, int i, int j) { return static_cast<size_t>(i) * static_cast<size_t>(n) + static_cast<size_t>(j); }

// V diag(max(values, floor)) V'.
CorrelationMatrix withEigenvaluesAtLeast(const std::vector<double>& values, const std::vector<double>& vectors, int n,
                                         double floor) {
  CorrelationMatrix out{n, std::vector<double>(static_cast<size_t>(n) * static_cast<size_t>(n), 0.0)};
  for (int k = 0; k < n; ++k) {
    const double lambda = std::max(values[static_cast<size_t>(k)], floor);
    if (lambda == 0.0) continue;
    for (int i = 0; i < n; ++i) {
      const double vi = vectors[index(n, i, k)] * lambda;
      for (int j = 0; j < n; ++j) out.values[index(n, i, j)] += vi * vectors[index(n, j, k)];
    }
  }
  return out;
}

CorrelationMatrix nearestSemidefinite(const CorrelationMatrix& m, double floor) {
  std::vector<double> values, vectors;
  symmetricEigen(m, values, vectors);
  return withEigenvaluesAtLeast(values, vectors, m.n, floor);
}

void unitDiagonalScaling(CorrelationMatrix& m) {
  const int n = m.n;
  std::vector<double> scale(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) scale[static_cast<size_t>(i)] = 1.0 / std::sqrt(m.at(i, i));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) m.at(i, j) *= scale[static_cast<size_t>(i)] * scale[static_cast<size_t>(j)];
  for (int i = 0; i < n; ++i) m.at(i, i) = 1.0;
}

}  // namespace

bool choleskyLower(const CorrelationMatrix& m, std::vector<double>& lower) {
  const int n = m.n;
  lower.assign(static_cast<size_t>(n) * static_cast<size_t>(n), 0.0);
  for (int j = 0; j < n; ++j) {
    double pivot = m.at(j, j);
    for (int k = 0; k < j; ++k) pivot -= lower[index(n, j, k)] * lower[index(n, j, k)];
    if (!(pivot > kSmallestNetworkPivot)) return false;
    const double d = std::sqrt(pivot);
    lower[index(n, j, j)] = d;
    for (int i = j + 1; i < n; ++i) {
      double s = m.at(i, j);
      for (int k = 0; k < j; ++k) s -= lower[index(n, i, k)] * lower[index(n, j, k)];
      lower[index(n, i, j)] = s / d;
    }
  }
  return true;
}

void symmetricEigen(const CorrelationMatrix& m, std::vector<double>& values, std::vector<double>& vectors) {
  const int n = m.n;
  std::vector<double> a = m.values;
  vectors.assign(static_cast<size_t>(n) * static_cast<size_t>(n), 0.0);
  for (int i = 0; i < n; ++i) vectors[index(n, i, i)] = 1.0;
  // Each rotation zeroes one off-diagonal pair; sweeps repeat until what is
  // left off the diagonal is negligible against the whole.
  for (int sweep = 0; sweep < 100; ++sweep) {
    double off = 0.0, total = 0.0;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        const double x = a[index(n, i, j)] * a[index(n, i, j)];
        total += x;
        if (i != j) off += x;
      }
    if (off <= 1e-30 * total || off == 0.0) break;
    for (int p = 0; p < n - 1; ++p)
      for (int q = p + 1; q < n; ++q) {
        const double apq = a[index(n, p, q)];
        if (apq == 0.0) continue;
        const double theta = (a[index(n, q, q)] - a[index(n, p, p)]) / (2.0 * apq);
        const double t = (theta >= 0.0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
        const double c = 1.0 / std::sqrt(t * t + 1.0);
        const double s = t * c;
        for (int k = 0; k < n; ++k) {
          const double akp = a[index(n, k, p)], akq = a[index(n, k, q)];
          a[index(n, k, p)] = c * akp - s * akq;
          a[index(n, k, q)] = s * akp + c * akq;
        }
        for (int k = 0; k < n; ++k) {
          const double apk = a[index(n, p, k)], aqk = a[index(n, q, k)];
          a[index(n, p, k)] = c * apk - s * aqk;
          a[index(n, q, k)] = s * apk + c * aqk;
        }
        for (int k = 0; k < n; ++k) {
          const double vkp = vectors[index(n, k, p)], vkq = vectors[index(n, k, q)];
          vectors[index(n, k, p)] = c * vkp - s * vkq;
          vectors[index(n, k, q)] = s * vkp + c * vkq;
        }
      }
  }
  // Ascending order, the vectors following their values.
  std::vector<int> order(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) order[static_cast<size_t>(i)] = i;
  std::sort(order.begin(), order.end(), [&](int x, int y) { return a[index(n, x, x)] < a[index(n, y, y)]; });
  values.resize(static_cast<size_t>(n));
  std::vector<double> sorted(vectors.size());
  for (int k = 0; k < n; ++k) {
    const int from = order[static_cast<size_t>(k)];
    values[static_cast<size_t>(k)] = a[index(n, from, from)];
    for (int i = 0; i < n; ++i) sorted[index(n, i, k)] = vectors[index(n, i, from)];
  }
  vectors = std::move(sorted);
}

CorrelationRepair repairCorrelation(CorrelationMatrix& m) {
  CorrelationRepair repair;
  std::vector<double> lower;
  std::vector<double> values, vectors;
  symmetricEigen(m, values, vectors);
  repair.smallestEigenvalue = values.empty() ? 1.0 : values.front();
  if (choleskyLower(m, lower)) return repair;

  const CorrelationMatrix given = m;
  const int n = m.n;
  CorrelationMatrix y = m;
  std::vector<double> correction(m.values.size(), 0.0);  // Dykstra's
  for (int iteration = 0; iteration < 200; ++iteration) {
    CorrelationMatrix r = y;
    for (size_t k = 0; k < r.values.size(); ++k) r.values[k] -= correction[k];
    CorrelationMatrix x = nearestSemidefinite(r, 0.0);
    for (size_t k = 0; k < r.values.size(); ++k) correction[k] = x.values[k] - r.values[k];
    CorrelationMatrix next = x;
    for (int i = 0; i < n; ++i) next.at(i, i) = 1.0;
    double change = 0.0;
    for (size_t k = 0; k < next.values.size(); ++k) change = std::max(change, std::fabs(next.values[k] - y.values[k]));
    y = std::move(next);
    if (change < 1e-10) break;
  }
  // The projections end on a semidefinite matrix that may be singular: lift
  // the smallest eigenvalues until it factors.
  for (double floor = kRepairFloor; ; floor *= 10.0) {
    m = nearestSemidefinite(y, floor);
    unitDiagonalScaling(m);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < i; ++j) m.at(i, j) = m.at(j, i);  // exactly symmetric
    if (choleskyLower(m, lower) || floor >= 0.5) break;
  }
  repair.repaired = true;
  for (size_t k = 0; k < m.values.size(); ++k)
    repair.largestChange = std::max(repair.largestChange, std::fabs(m.values[k] - given.values[k]));
  return repair;
}

}  // namespace kova
