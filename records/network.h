#pragma once

#include <array>
#include <string>
#include <vector>

namespace kova {

// The three kinds of daily deviates a network correlates across its stations.
enum class SharedVariable { kOccurrence = 0, kAmount = 1, kResidual = 2 };
inline constexpr int kSharedVariables = 3;
inline const char* sharedVariableName(SharedVariable v) {
  switch (v) {
    case SharedVariable::kOccurrence: return "OCCURRENCE";
    case SharedVariable::kAmount: return "AMOUNT";
    case SharedVariable::kResidual: return "RESIDUAL";
  }
  return "?";
}

// A symmetric matrix of n x n correlations, row-major, in double: the
// latent field is built in double (docs/network.md), only its draws are
// handed to the stations as floats.
struct CorrelationMatrix {
  int n = 0;
  std::vector<double> values;
  double& at(int i, int j) { return values[static_cast<size_t>(i) * static_cast<size_t>(n) + static_cast<size_t>(j)]; }
  double at(int i, int j) const {
    return values[static_cast<size_t>(i) * static_cast<size_t>(n) + static_cast<size_t>(j)];
  }
  static CorrelationMatrix identity(int n) {
    CorrelationMatrix m{n, std::vector<double>(static_cast<size_t>(n) * static_cast<size_t>(n), 0.0)};
    for (int i = 0; i < n; ++i) m.at(i, i) = 1.0;
    return m;
  }
};

// What is wrong with m as a correlation matrix: a diagonal other than 1, an
// entry outside -1..1, not symmetric; empty when it is one (it may still
// not be positive definite).
std::string correlationMatrixProblem(const CorrelationMatrix& m);

// A set of stations generated together, day by day, as the network file
// describes it (docs/network.md): the runs of the run control file that
// are its stations, in the network's order, and for each month the latent
// correlations of each shared variable.
struct NetworkDescription {
  struct Station {
    std::string runName;  // as the run control file names the run, trimmed
    long line = 0;        // of the network file
  };
  struct MonthMatrix {
    CorrelationMatrix matrix;
    long line = 0;  // the line of the matrix's heading, for messages
  };
  std::vector<Station> stations;
  // [variable][month - 1]
  std::array<std::array<MonthMatrix, 12>, kSharedVariables> months;

  const MonthMatrix& of(SharedVariable v, int month) const {
    return months[static_cast<size_t>(v)][static_cast<size_t>(month - 1)];
  }
  MonthMatrix& of(SharedVariable v, int month) { return months[static_cast<size_t>(v)][static_cast<size_t>(month - 1)]; }
};

}  // namespace kova
