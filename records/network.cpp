#include "records/network.h"

#include <cmath>

namespace kova {

std::string correlationMatrixProblem(const CorrelationMatrix& m) {
  auto cell = [](int i, int j) { return "row " + std::to_string(i + 1) + ", column " + std::to_string(j + 1); };
  for (int i = 0; i < m.n; ++i) {
    if (m.at(i, i) != 1.0) return "the diagonal at " + cell(i, i) + " is not 1";
    for (int j = 0; j < m.n; ++j) {
      const double v = m.at(i, j);
      if (!(v >= -1.0 && v <= 1.0)) return "the correlation at " + cell(i, j) + " is outside -1..1";
      if (v != m.at(j, i)) return "not symmetric: " + cell(i, j) + " differs from " + cell(j, i);
    }
  }
  return {};
}

}  // namespace kova
