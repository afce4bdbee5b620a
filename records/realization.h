#pragma once

#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>

namespace kova {

// The random streams a run draws from. Family kMinstd with number 0 are
// the streams every run had before realizations existed; numbers 1 and up
// are disjoint stretches of a family's cycle (generator/realizations.h).
enum class StreamFamily { kMinstd, kPcg32 };
struct Realization {
  std::int32_t number = 0;
  StreamFamily family = StreamFamily::kMinstd;
  friend bool operator==(const Realization&, const Realization&) = default;
};

// "MINSTD" or "PCG32", as the run control file names them.
inline const char* streamFamilyName(StreamFamily family) {
  return family == StreamFamily::kPcg32 ? "PCG32" : "MINSTD";
}
// Either name, in any case.
inline bool parseStreamFamily(std::string_view text, StreamFamily& family) {
  auto is = [&](std::string_view name) {
    if (text.size() != name.size()) return false;
    for (size_t i = 0; i < name.size(); ++i)
      if (std::toupper(static_cast<unsigned char>(text[i])) != name[i]) return false;
    return true;
  };
  if (is("MINSTD")) family = StreamFamily::kMinstd;
  else if (is("PCG32")) family = StreamFamily::kPcg32;
  else return false;
  return true;
}

// How many realizations each family holds, and the longest run (in years)
// one of them may make. The built-in family's count is what its segment
// layout (generator/realizations.h) fits on the cycle; a test holds the two
// together.
inline constexpr std::int64_t kMinstdRealizationCapacity = 735;
inline constexpr std::int32_t kMinstdRealizationYears = 300;
inline constexpr std::int64_t kPcgRealizationCapacity = std::int64_t{1} << 20;
inline constexpr std::int32_t kPcgRealizationYears = 9999;  // every run the years field can ask for

inline std::int64_t realizationCapacity(StreamFamily family) {
  return family == StreamFamily::kPcg32 ? kPcgRealizationCapacity : kMinstdRealizationCapacity;
}
inline std::int32_t realizationYears(StreamFamily family) {
  return family == StreamFamily::kPcg32 ? kPcgRealizationYears : kMinstdRealizationYears;
}

// Empty when the realization exists and can carry a run of `years` years;
// otherwise what stops the run.
std::string realizationProblem(const Realization& realization, std::int32_t years);

}  // namespace kova
