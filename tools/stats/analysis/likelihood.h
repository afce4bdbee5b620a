#pragma once

#include <functional>
#include <optional>
#include <vector>

namespace kova::stats {

// A negative log-likelihood of a parameter vector; +infinity (or NaN) where
// the parameters are outside the model.
using NegativeLogLikelihood = std::function<double(const std::vector<double>&)>;

// The Nelder-Mead simplex (Nelder and Mead 1965) from `start`, with initial
// steps `steps`, restarted once from its result so that a collapsed simplex
// does not stop it early. Returns the minimum found.
struct Minimum {
  std::vector<double> at;
  double value = 0.0;
};
Minimum minimizeNelderMead(const NegativeLogLikelihood& f, std::vector<double> start, std::vector<double> steps,
                           int iterations = 4000);

// The inverse of the observed information (the Hessian of f at its
// minimum, by central differences of relative step `h`): the asymptotic
// covariance of the maximum likelihood estimates. Empty when the Hessian is
// not positive definite there.
std::optional<std::vector<std::vector<double>>> covarianceAt(const NegativeLogLikelihood& f,
                                                             const std::vector<double>& at, double h = 1e-4);

}  // namespace kova::stats
