// The free-form reader over the two kinds of list the program reads: run
// records (name, three numbers) and station list entries (number, name,
// latitude, longitude). The first byte chooses; the rest is the file.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "inputs/run_record.h"
#include "inputs/station_lists.h"
#include "textio/list_reader.h"
#include "textio/stop.h"
#include "textio/text_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  kova::InputFile file = kova::InputFile::fromText("FUZZ.LST", text);
  try {
    switch (data[0] % 3) {
      case 0: {
        kova::RunRecord record;
        for (int n = 0; n < 100000 && kova::readRunRecord(file, record).ok(); ++n) {
          if (record.siteNumber == 0) break;
          (void)kova::runEchoLine(record);
          (void)kova::runOutputNames(kova::rightAdjusted(record.runName));
        }
        break;
      }
      case 1:
        (void)kova::findByNumber(file, static_cast<int>(data[0] >> 2));
        (void)kova::findByNumber(file, 1);
        break;
      case 2:
        (void)kova::findNearest(file, 45.0f, -93.0f);
        (void)kova::findNearest(file, -10.5f, 170.25f);
        break;
    }
  } catch (const kova::Stop&) {
    // An overlong record: a stop, as the program makes it.
  }
  return 0;
}
