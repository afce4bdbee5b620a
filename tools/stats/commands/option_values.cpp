/*
 * Turns option text into numbers, stream families and units, throwing UsageError for text that
 * does not fit, and tells option names from negative numbers. Both number parsers require
 * from_chars to use up the whole text, so trailing characters are refused rather than dropped.
 */
#include "tools/stats/commands/option_values.h"

#include <charconv>
#include <cmath>

#include "tools/stats/commands/subcommand.h"

namespace kova::stats {

double parseRealOption(const std::string& option, const std::string& text) {
  double v = 0.0;
  const char* begin = text.data();
  const char* end = begin + text.size();
  // from_chars accepts no leading plus, so for +3 parsing starts at the 3.
  if (begin != end && *begin == '+') ++begin;
  auto [stop, ec] = std::from_chars(begin, end, v);
  // from_chars reads inf and nan without an error, so isfinite has to refuse them. 1e999 fails
  // through ec, and 3x through stop.
  if (text.empty() || ec != std::errc() || stop != end || !std::isfinite(v))
    throw UsageError(option + " takes a number, not '" + text + "'");
  return v;
}

int parseWholeOption(const std::string& option, const std::string& text, int lowest) {
  int v = 0;
  auto [stop, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || stop != text.data() + text.size() || v < lowest)
    throw UsageError(option + " takes a whole number of at least " + std::to_string(lowest) + ", not '" + text + "'");
  return v;
}

StreamFamily parseFamilyOption(const std::string& option, const std::string& text) {
  StreamFamily family = StreamFamily::kPcg32;
  if (!parseStreamFamily(text, family)) throw UsageError(option + " takes pcg32 or minstd, not '" + text + "'");
  return family;
}

bool looksLikeOption(const std::string& argument) {
  if (argument.size() < 2 || argument[0] != '-') return false;
  const char c = argument[1];
  // A digit or a point after the minus makes it a number, as in -5 or -.5.
  return !(c == '.' || (c >= '0' && c <= '9'));
}

GhcnUnits parseGhcnUnits(const std::string& text) {
  if (text == "metric") return GhcnUnits::kMetric;
  if (text == "tenths") return GhcnUnits::kTenths;
  throw UsageError("--units is metric or tenths, not '" + text + "'");
}

}  // namespace kova::stats
