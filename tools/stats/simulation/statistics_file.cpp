#include "tools/stats/simulation/statistics_file.h"

#include <charconv>
#include <cmath>

#include "textio/layout.h"
#include "textio/stop.h"
#include "tools/stats/base/input_lines.h"

namespace kova::stats {

namespace {

constexpr int kWideWidth = statistics_file::fieldWidth(StatisticsLayout::kWide);

// A value in `width` columns that reads back as exactly `v`: the shortest
// round-trip digits when they fit, else as many decimals as fit.
std::string field(float v, int width) {
  if (v == 0.0f && !std::signbit(v)) return std::string(static_cast<size_t>(width), ' ');
  char text[64];
  auto [end, ec] = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed);
  std::string digits(text, ec == std::errc() ? end : text);
  if (digits.find('.') == std::string::npos) digits += '.';
  if (static_cast<int>(digits.size()) <= width)
    return std::string(static_cast<size_t>(width) - digits.size(), ' ') + digits;
  // Too long: round to as many decimals as fit.
  std::string out;
  for (int decimals = width - 2; decimals >= 0; --decimals) {
    out.clear();
    appendReal(out, v, width, decimals);
    if (out[0] != '*') return out;
  }
  throw Stop(ExitStatus::kBadInput, "value " + digits + " does not fit a " + std::to_string(width) + "-column field");
}

}  // namespace

StatisticsFile readStatisticsFile(const std::string& path) { return parseStatisticsFile(path, readInputLines(path)); }

StatisticsFile parseStatisticsFile(const std::string& source, const std::vector<std::string>& lines) {
  StatisticsFile file;
  const int wanted = StatisticsFile::kLastLine;
  if (static_cast<int>(lines.size()) < wanted)
    throw Stop::atLine(ExitStatus::kBadInput, source, static_cast<int>(lines.size()) + 1,
                       "the file ends early: a statistics file has " + std::to_string(wanted) + " lines");
  file.header1 = lines[0];
  file.header2 = lines[1];
  const StatisticsLayout layout = statistics_file::probe(lines[statistics_file::kProbeLine - 1]);
  for (int n = StatisticsFile::kFirstLine; n <= StatisticsFile::kLastLine; ++n) {
    const std::string& text = lines[static_cast<size_t>(n - 1)];
    for (int m = 1; m <= 12; ++m) {
      const FieldColumns columns = statistics_file::monthColumns(layout, m);
      std::string f(columns.in(text));
      float v = 0.0f;
      if (!parseRealField(f, 0, v))
        throw Stop::atLine(ExitStatus::kBadInput, source, n,
                           "month " + std::to_string(m) + " (columns " + std::to_string(columns.first) + "-" +
                               std::to_string(columns.last()) + ") is not a number: '" + f + "'");
      file.line(n)[m] = v;
    }
  }
  return file;
}

std::string formatStatistics(const StatisticsFile& file) {
  std::string out = file.header1 + "\r\n" + file.header2 + "\r\n";
  for (int n = StatisticsFile::kFirstLine; n <= StatisticsFile::kLastLine; ++n) {
    std::string line;
    for (int m = 1; m <= 12; ++m) line += field(file.line(n)[m], kWideWidth);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\r\n";
  }
  return out;
}

}  // namespace kova::stats
