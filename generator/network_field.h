#pragma once

#include <array>
#include <vector>

#include "generator/pcg32.h"
#include "records/network.h"
#include "records/realization.h"

namespace kova {

// The draws a network hands one station for one day, in place of the draws
// of its own wet/dry, rain amount and residual streams.
struct SharedDraws {
  float wetDry = 1.0f;        // uniform in (0, 1]: the wet/dry decision
  float amountNormal = 0.0f;  // standard normal: the amount (the exponential form takes uniformOf(-z))
  std::array<float, 3> residual{};  // the three normal deviates of the day's residual update
};

// The latent Gaussian field of a network: every day, for each shared
// variable, a vector z = L e of correlated standard normal deviates, one
// per station, L the Cholesky factor of the month's correlation matrix and
// e independent standard normals. A station's uniform number is Phi(z), so
// each station sees uniform numbers (and normal deviates) with exactly the
// distribution its own streams would give, and its marginal behaviour is
// its own model's; only the dependence between stations is the network's
// (Wilks 1998, "Multisite generalization of a daily stochastic
// precipitation generation model", J. Hydrol. 210, section 3).
//
// The residual matrix drives each of the three residual deviates, the
// three independent of each other: with the same autoregression at every
// station the stations' residuals then have exactly that matrix as their
// same-day correlations.
//
// The field is built in double (normal deviates, the products, Phi) and
// each draw rounded once to float when it is handed over. Its e come from
// a PCG32 sequence of its own, chosen by the network's realization; the
// stations' remaining streams are the realizations of their own
// (docs/network.md).
class NetworkField {
 public:
  // REQUIRES: every matrix of `network` has a Cholesky factor
  // (repairCorrelation), all of the network's size.
  NetworkField(const NetworkDescription& network, const Realization& realization);

  int stations() const { return n_; }
  // The next day's draws of every station (out[0..stations()-1]), with the
  // matrices of calendar month `month`. Draws 5 stations() normals whatever
  // the day needs, so the field's position depends on the day alone.
  void nextDay(int month, SharedDraws* out);

  // The field's uniform number of a standard normal deviate z: Phi(z),
  // rounded to float, and kept within (0, 1] as the streams' numbers are.
  // The modified exponential amount falls as its uniform number rises: it
  // takes uniformOf(-z), so that a high z is a large amount in both forms
  // and stations of different forms stay positively dependent.
  static float uniformOf(double z);

 private:
  double nextNormal();

  int n_ = 0;
  Pcg32 stream_;
  bool haveSpare_ = false;
  double spare_ = 0.0;
  // [variable][month - 1]: the lower-triangular factors by columns.
  std::array<std::array<std::vector<double>, 12>, kSharedVariables> lower_;
  std::vector<double> e_, z_;
};

}  // namespace kova
