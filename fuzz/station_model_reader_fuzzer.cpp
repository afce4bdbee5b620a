// The station model file reader: entries, matrices and their repairs, on
// any text. A file the reader accepts goes on to the autoregression the
// generator builds from its matrices, as a run would.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "inputs/station_model_file.h"
#include "records/residual_dependence.h"
#include "textio/stop.h"
#include "textio/text_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  kova::InputFile file = kova::InputFile::fromText("STATS1.DAT.FIT", text);
  try {
    kova::StationModelNotes notes;
    const kova::StationModel model = kova::readStationModel(file, &notes);
    if (model.correlations)
      for (const kova::ResidualCorrelations& c : *model.correlations)
        (void)kova::residualAutoregression(c.lag0, c.lag1);
  } catch (const kova::Stop&) {
    // A stop at a line, as the program makes it.
  }
  return 0;
}
