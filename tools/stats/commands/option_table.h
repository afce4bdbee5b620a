#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/stats/commands/option_values.h"

namespace kova::stats {

// One option of a subcommand's command line: its name, and what taking it
// does. An option with a value takes the next argument whatever it looks
// like, so `--longitude -73.97` takes a negative number; a flag takes none.
// A rule checks what it takes and throws UsageError naming the option.
struct Option {
  std::string name;
  std::function<void(const std::string& value)> takeValue;  // empty for a flag
  std::function<void()> takeFlag;                           // empty for an option with a value
};

// The options of one subcommand. Each subcommand lists its options once, as
// data, and parseOptions walks every command line the same way.
using OptionTable = std::vector<Option>;

// An option whose value `rule` takes as it is given.
Option valueOption(std::string name, std::function<void(const std::string& value)> rule);
// A flag that runs `rule` when given.
Option flagOption(std::string name, std::function<void()> rule);

// The common kinds of value, stored into `into` (a plain or an optional
// field): the text as given, a real number written out in full, a whole
// number of at least `lowest`, a stream family.
template <typename Into>
Option textOption(std::string name, Into& into) {
  return valueOption(std::move(name), [&into](const std::string& value) { into = value; });
}
template <typename Into>
Option realOption(std::string name, Into& into) {
  return valueOption(name, [name, &into](const std::string& value) { into = parseRealOption(name, value); });
}
template <typename Into>
Option wholeOption(std::string name, Into& into, int lowest) {
  return valueOption(name,
                     [name, &into, lowest](const std::string& value) { into = parseWholeOption(name, value, lowest); });
}
template <typename Into>
Option familyOption(std::string name, Into& into) {
  return valueOption(name, [name, &into](const std::string& value) { into = parseFamilyOption(name, value); });
}
// A flag that sets `into` to `value`.
Option setOption(std::string name, bool& into, bool value);

// Walks `arguments` by `table`, taking each option (and its value) in the
// order given, so a repeated option keeps its last value. Returns the
// arguments that are no option, in order. Throws UsageError for an
// argument that looks like an option and is none of the table's, and for
// an option whose value is missing.
std::vector<std::string> parseOptions(const std::vector<std::string>& arguments, const OptionTable& table);

}  // namespace kova::stats
