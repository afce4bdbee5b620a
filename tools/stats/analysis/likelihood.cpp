/*
 * Minimizes a negative log-likelihood without derivatives, then estimates the covariance of the
 * parameters from its curvature at a given point. Both parts evaluate the function through one
 * wrapper that turns non-finite values into +infinity. The search therefore moves away from
 * parameters outside the model, while the covariance gives up when its differences reach them.
 */
#include "tools/stats/analysis/likelihood.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace kova::stats {
namespace {

// NaN must not reach the simplex: it would break the ordering that the sort of the vertices relies
// on.
double valueOf(const NegativeLogLikelihood& f, const std::vector<double>& x) {
  const double v = f(x);
  return std::isfinite(v) ? v : std::numeric_limits<double>::infinity();
}

Minimum simplexRun(const NegativeLogLikelihood& f, const std::vector<double>& start, const std::vector<double>& steps,
                   int iterations) {
  const size_t n = start.size();
  std::vector<std::vector<double>> p(n + 1, start);
  // The first vertex is the start and each other one is moved along a single axis, so a step of 0
  // would leave the simplex flat in that direction.
  for (size_t i = 0; i < n; ++i) p[i + 1][i] += steps[i];
  std::vector<double> y(n + 1);
  for (size_t i = 0; i <= n; ++i) y[i] = valueOf(f, p[i]);
  std::vector<size_t> order(n + 1);
  for (int it = 0; it < iterations; ++it) {
    std::iota(order.begin(), order.end(), size_t{0});
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return y[a] < y[b]; });
    const size_t best = order[0], worst = order[n], second = order[n - 1];
    if (std::isfinite(y[worst]) && std::fabs(y[worst] - y[best]) <= 1e-12 * (std::fabs(y[best]) + 1e-12)) break;
    std::vector<double> centre(n, 0.0);
    for (size_t i = 0; i <= n; ++i)
      if (i != worst)
        for (size_t j = 0; j < n; ++j) centre[j] += p[i][j] / double(n);
    // t = 1 is the worst vertex and t = 0 the centre of the others. With centre 2 and worst 5,
    // reflection (-1) gives -1, expansion (-2) gives -4, and the contractions give 0.5 (-0.5,
    // outside) or 3.5 (0.5, inside).
    auto along = [&](double t) {
      std::vector<double> x(n);
      for (size_t j = 0; j < n; ++j) x[j] = centre[j] + t * (p[worst][j] - centre[j]);
      return x;
    };
    std::vector<double> r = along(-1.0);
    const double yr = valueOf(f, r);
    if (yr < y[best]) {
      std::vector<double> e = along(-2.0);
      const double ye = valueOf(f, e);
      if (ye < yr) p[worst] = e, y[worst] = ye;
      else p[worst] = r, y[worst] = yr;
    } else if (yr < y[second]) {
      p[worst] = r, y[worst] = yr;
    } else {
      std::vector<double> c = yr < y[worst] ? along(-0.5) : along(0.5);
      const double yc = valueOf(f, c);
      if (yc < std::min(yr, y[worst])) {
        p[worst] = c, y[worst] = yc;
      } else {
        // When contraction fails too, the simplex shrinks halfway towards the best vertex, which
        // stays put so that the minimum found is not lost.
        for (size_t i = 0; i <= n; ++i) {
          if (i == best) continue;
          for (size_t j = 0; j < n; ++j) p[i][j] = p[best][j] + 0.5 * (p[i][j] - p[best][j]);
          y[i] = valueOf(f, p[i]);
        }
      }
    }
  }
  // Searched afresh, because the order from the last iteration predates its final replacement.
  const size_t best = size_t(std::min_element(y.begin(), y.end()) - y.begin());
  return {p[best], y[best]};
}

}  // namespace

Minimum minimizeNelderMead(const NegativeLogLikelihood& f, std::vector<double> start, std::vector<double> steps,
                           int iterations) {
  Minimum m = simplexRun(f, start, steps, iterations);
  for (size_t i = 0; i < steps.size(); ++i) steps[i] *= 0.1;
  Minimum again = simplexRun(f, m.at, steps, iterations);
  return again.value <= m.value ? again : m;
}

std::optional<std::vector<std::vector<double>>> covarianceAt(const NegativeLogLikelihood& f,
                                                             const std::vector<double>& at, double h) {
  const size_t n = at.size();
  std::vector<double> step(n);
  // The floor of 0.01 keeps the step above 0 for a parameter at 0: with h = 1e-4 the step is 1e-6
  // there, and 5e-3 at 50.
  for (size_t i = 0; i < n; ++i) step[i] = h * std::max(std::fabs(at[i]), 0.01);
  auto value = [&](std::vector<double> x, size_t i, double di, size_t j, double dj) {
    x[i] += di;
    x[j] += dj;
    return valueOf(f, x);
  };
  std::vector<std::vector<double>> a(n, std::vector<double>(2 * n, 0.0));
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j) {
      const double hi = step[i], hj = step[j];
      // On the diagonal both shifts fall on the same parameter, so this becomes (f(x + 2h) - 2
      // f(x) + f(x - 2h)) / (4 h^2).
      const double v = (value(at, i, hi, j, hj) - value(at, i, hi, j, -hj) - value(at, i, -hi, j, hj) +
                        value(at, i, -hi, j, -hj)) /
                       (4.0 * hi * hj);
      if (!std::isfinite(v)) return std::nullopt;
      a[i][j] = v;
    }
  for (size_t i = 0; i < n; ++i) a[i][n + i] = 1.0;
  // Gauss-Jordan; a non-positive pivot means no positive definite Hessian.
  for (size_t c = 0; c < n; ++c) {
    // No rows are exchanged, since a positive definite matrix has positive pivots in its natural
    // order. The negated comparison also rejects NaN.
    if (!(a[c][c] > 0.0)) return std::nullopt;
    const double pivot = a[c][c];
    for (double& x : a[c]) x /= pivot;
    for (size_t r = 0; r < n; ++r) {
      if (r == c) continue;
      // Copied first, because the loop below overwrites a[r][c].
      const double factor = a[r][c];
      for (size_t k = 0; k < 2 * n; ++k) a[r][k] -= factor * a[c][k];
    }
  }
  std::vector<std::vector<double>> cov(n, std::vector<double>(n));
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j) cov[i][j] = a[i][n + j];
  for (size_t i = 0; i < n; ++i)
    if (!(cov[i][i] > 0.0)) return std::nullopt;
  return cov;
}

}  // namespace kova::stats
