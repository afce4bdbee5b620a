#include "formats/statistics_file.h"

#include <string>

#include "textio/layout.h"

namespace kova::statistics_file {

namespace {
constexpr int kProbeWidth = fieldWidth(StatisticsLayout::kWide);
}

StatisticsLayout probe(std::string_view line3) {
  std::string first(line3.substr(0, kProbeWidth));
  first.resize(kProbeWidth, ' ');
  float ignored = 0.0f;
  return parseRealField(first, 0, ignored) ? StatisticsLayout::kWide : StatisticsLayout::kNarrow;
}

const Layout& lineLayout(StatisticsLayout layout) {
  static const Layout kWide(kWideNotation);
  static const Layout kNarrow(kNarrowNotation);
  return layout == StatisticsLayout::kWide ? kWide : kNarrow;
}

const Layout& probeLayout() {
  static const Layout kProbe("(A" + std::to_string(kProbeWidth) + ")");
  return kProbe;
}

std::string layoutName(StatisticsLayout layout) {
  const std::string_view notation = layout == StatisticsLayout::kWide ? kWideNotation : kNarrowNotation;
  return std::string(layout == StatisticsLayout::kWide ? "wide" : "narrow") + " layout " +
         std::string(notation.substr(1, notation.size() - 2));
}

std::string layoutTitle(StatisticsLayout layout) {
  std::string title = layoutName(layout);
  for (char& c : title)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return title;
}

}  // namespace kova::statistics_file
