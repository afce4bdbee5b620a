#include "records/realization.h"

namespace kova {

std::string realizationProblem(const Realization& realization, std::int32_t years) {
  const char* family = streamFamilyName(realization.family);
  if (realization.number < 0)
    return "realization " + std::to_string(realization.number) + " is negative; realizations count from 1 (0: none)";
  if (realization.number == 0)
    return realization.family == StreamFamily::kMinstd
               ? std::string()
               : std::string("the ") + family + " streams have realizations 1 and up, not 0";
  const std::int64_t capacity = realizationCapacity(realization.family);
  if (realization.number > capacity)
    return "realization " + std::to_string(realization.number) + " is beyond the " + std::to_string(capacity) +
           " realizations of the " + family + " streams";
  if (years > realizationYears(realization.family))
    return "realizations of the " + std::string(family) + " streams allow runs of at most " +
           std::to_string(realizationYears(realization.family)) + " years; this run asks for " +
           std::to_string(years) +
           (realization.family == StreamFamily::kMinstd ? " (the PCG32 streams allow longer runs)" : "");
  return {};
}

}  // namespace kova
