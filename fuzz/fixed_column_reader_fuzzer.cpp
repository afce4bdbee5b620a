// The fixed-column reader over every layout an input is read with: the
// first byte chooses the layout, the rest is the file. Records are read
// until the file ends or a field cannot be read, as the readers do.

#include <cstddef>
#include <cstdint>
#include <string>
#include <span>
#include <string_view>
#include <vector>

#include "textio/layout.h"
#include "textio/stop.h"
#include "textio/text_file.h"

namespace {

// A layout and the kinds of the targets its readers pass, in order:
// i integer, r real, a text of the given width.
struct InputLayout {
  const char* notation;
  const char* targets;
  int textWidth;
};

constexpr InputLayout kLayouts[] = {
    {"(10X,A20)", "a", 20},                // the file-list file
    {"(A80)", "a", 80},                    // site titles
    {"(20I4)", "iiiiiiii", 0},             // site run parameters
    {"(10F8.2)", "rrrrrrrr", 0},           // site coordinates
    {"(A20)", "a", 20},                    // the daily weather file name
    {"(A10)", "a", 10},                    // the statistics layout probe
    {"(12F10.0)", "rrrrrrrrrrrr", 0},      // wide statistics
    {"(12F6.0)", "rrrrrrrrrrrr", 0},       // narrow statistics
    {"(12F6.2,8X)", "rrrrrrrrrrrr", 0},    // wind
    {"(2X,3I4,7F6.0)", "iiirrrrrrr", 0},   // the measured file's first record
    {"(14X,7F6.0)", "rrrrrrr", 0},         // a skipped measured record
    {"(15X,F5.0,6F6.0)", "rrrrrr", 0},     // a measured day
    {"()", "", 0},                         // a skipped line
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const InputLayout& chosen = kLayouts[data[0] % (sizeof kLayouts / sizeof kLayouts[0])];
  static std::vector<kova::Layout> layouts = [] {
    std::vector<kova::Layout> all;
    for (const InputLayout& l : kLayouts) all.emplace_back(l.notation);
    return all;
  }();
  const kova::Layout& layout = layouts[static_cast<size_t>(&chosen - kLayouts)];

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
