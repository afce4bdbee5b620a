/*
 * Builds option entries and walks a command line against them. An entry carries one of two
 * functions, and parseOptions tells a flag from an option with a value by which one is set, then
 * lets that function store or check what was taken.
 */
#include "tools/stats/commands/option_table.h"

#include <algorithm>

#include "tools/stats/commands/subcommand.h"

namespace kova::stats {

Option valueOption(std::string name, std::function<void(const std::string& value)> rule) {
  return Option{std::move(name), std::move(rule), {}};
}

Option flagOption(std::string name, std::function<void()> rule) { return Option{std::move(name), {}, std::move(rule)}; }

Option setOption(std::string name, bool& into, bool value) {
  // The entry keeps a reference, so `into` must outlive the table that holds it.
  return flagOption(std::move(name), [&into, value] { into = value; });
}

std::vector<std::string> parseOptions(const std::vector<std::string>& arguments, const OptionTable& table) {
  std::vector<std::string> positional;
  for (size_t next = 0; next < arguments.size(); ++next) {
    const std::string& a = arguments[next];
    const auto option = std::find_if(table.begin(), table.end(), [&a](const Option& o) { return o.name == a; });
    if (option == table.end()) {
      // A negative number such as -5 and a lone - do not look like options, so both become
      // positional.
      if (looksLikeOption(a)) throw UsageError("unknown option " + a);
      positional.push_back(a);
    } else if (option->takeFlag) {
      option->takeFlag();
    } else {
      if (next + 1 >= arguments.size()) throw UsageError("option " + a + " needs a value");
      option->takeValue(arguments[++next]);
    }
  }
  return positional;
}

}  // namespace kova::stats
