// The fixed-column reader over every layout an input is read with: the
// first byte chooses the layout, the rest is the file. Records are read
// until the file ends or a field cannot be read, as the readers do.

#include <cstddef>
#include <cstdint>
#include <string>
#include <span>
#include <string_view>
#include <vector>

#include "formats/daily_record.h"
#include "formats/list_files.h"
#include "formats/site_file.h"
#include "formats/statistics_file.h"
#include "formats/wind_file.h"
#include "textio/layout.h"
#include "textio/stop.h"
#include "textio/text_file.h"

namespace {

// A layout and the kinds of the targets its readers pass, in order:
// i integer, r real, a text of the given width.
struct InputLayout {
  const kova::Layout& (*layout)();
  const char* targets;
  int textWidth;
};

const kova::Layout& skippedLine() {
  static const kova::Layout kSkip("()");
  return kSkip;
}

constexpr InputLayout kLayouts[] = {
    {kova::list_files::fileListRecordLayout, "a", 20},       // the file-list file
    {kova::site_file::titleLayout, "a", 80},                 // site titles
    {kova::site_file::runParameterLayout, "iiiiiiii", 0},    // site run parameters
    {kova::site_file::coordinatesLayout, "rrrrrrrr", 0},     // site coordinates
    {kova::site_file::dailyWeatherFileNameLayout, "a", 20},  // the daily weather file name
    {kova::statistics_file::probeLayout, "a", 10},           // the statistics layout probe
    {[]() -> const kova::Layout& { return kova::statistics_file::lineLayout(kova::StatisticsLayout::kWide); },
     "rrrrrrrrrrrr", 0},  // wide statistics
    {[]() -> const kova::Layout& { return kova::statistics_file::lineLayout(kova::StatisticsLayout::kNarrow); },
     "rrrrrrrrrrrr", 0},                                         // narrow statistics
    {kova::wind_file::lineLayout, "rrrrrrrrrrrr", 0},            // wind
    {kova::daily_record::firstMeasuredLayout, "iiirrrrrrr", 0},  // the measured file's first record
    {kova::daily_record::skippedMeasuredLayout, "rrrrrrr", 0},   // a skipped measured record
    {kova::daily_record::measuredDayLayout, "rrrrrr", 0},        // a measured day
    {skippedLine, "", 0},                                        // a skipped line
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const InputLayout& chosen = kLayouts[data[0] % (sizeof kLayouts / sizeof kLayouts[0])];
  const kova::Layout& layout = chosen.layout();

  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  kova::InputFile file = kova::InputFile::fromText("FUZZ.DAT", text);
  std::int32_t integers[16] = {};
  float reals[16] = {};
  std::string texts[2];
  std::vector<kova::FieldTarget> targets;
  int i = 0, r = 0, a = 0;
  for (const char* kind = chosen.targets; *kind != '\0'; ++kind) {
    if (*kind == 'i') targets.emplace_back(integers[i++]);
    if (*kind == 'r') targets.emplace_back(reals[r++]);
    if (*kind == 'a') targets.emplace_back(texts[a++], chosen.textWidth);
  }
  try {
    for (int records = 0;; ++records) {
      kova::ReadResult result = layout.read(file, std::span<const kova::FieldTarget>(targets));
      if (!result.ok()) {
        // The stop the program would make of it.
        (void)kova::Stop::atLine(kova::ExitStatus::kBadInput, file.name(), file.lineNumber(), result.detail);
        break;
      }
      if ((data[0] & 0x80) && records == 0) file.backspace();  // the probe's step back, then read on
      if (records == 3 && (data[0] & 0x40)) file.rewind();     // a list search starting again
    }
  } catch (const kova::Stop&) {
    // An overlong record: a stop, as the program makes it.
  }
  return 0;
}
