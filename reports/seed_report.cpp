#include "reports/seed_report.h"

#include <cstdio>
#include <string>

#include "generator/realizations.h"
#include "textio/layout.h"

namespace kova {
namespace {

std::string hex16(std::uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(value));
  return text;
}

}  // namespace

void writeSeedReport(OutputFile& summary, const RandomStreams& streams, int generatorCycles,
                     const Realization& realization) {
  constexpr int kSlots = RandomStreams::kSlotCount;
  if (realization.number > 0 && realization.family == StreamFamily::kPcg32) {
    static const Layout kHeading(R"x((/,/,/,1X,"-----GENERATOR STREAMS OF REALIZATION",I8," (PCG32)"))x");
    static const Layout kSlotLine(R"((5X,"SLOT",I2,"  STATE ",A16,"  INCREMENT ",A16))");
    kHeading.write(summary, realization.number);
    for (int k = 1; k <= kSlots; ++k) {
      const Pcg32& g = streams.pcgStream(streams.streamOfSlot(k));
      kSlotLine.write(summary, k, hex16(g.state()), hex16(g.increment()));
    }
    return;
  }
  FieldValue values[1 + 2 * kSlots] = {realization.number > 0 ? realization.number : generatorCycles};
  for (int k = 1; k <= kSlots; ++k) {
    values[k] = streams.seed(streams.streamOfSlot(k));
    values[kSlots + k] = streams.streamOfSlot(k);
  }
  if (realization.number > 0) {
    static const Layout kRealization(
        R"x((/,/,/,1X,"-----GENERATOR SEEDS OF REALIZATION",I8," (MINSTD)",/,(5X,9I12)))x");
    kRealization.write(summary, values);
    return;
  }
  static const Layout kSeedReport(R"((/,/,/,1X,"-----GENERATOR SEEDS AFTER",I3," CYCLES",/,(5X,9I12)))");
  kSeedReport.write(summary, values);
}

}  // namespace kova
