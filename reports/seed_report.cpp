#include "reports/seed_report.h"

#include "textio/layout.h"

namespace kova {

void writeSeedReport(OutputFile& summary, const RandomStreams& streams, int generatorCycles) {
  static const Layout kSeedReport(R"((/,/,/,1X,"-----GENERATOR SEEDS AFTER",I3," CYCLES",/,(5X,9I12)))");
  FieldValue values[1 + 2 * RandomStreams::kSlotCount] = {generatorCycles};
  for (int k = 1; k <= RandomStreams::kSlotCount; ++k) {
    values[k] = streams.seed(streams.streamOfSlot(k));
    values[RandomStreams::kSlotCount + k] = streams.streamOfSlot(k);
  }
  kSeedReport.write(summary, values);
}

}  // namespace kova
