/*
 * Runs whole command lines through a small option table and checks all that comes out. The table's
 * options write straight into the fields of one result, and a usage error is caught and kept there
 * as text, so a single loop can compare good and bad command lines alike.
 */
#include "tools/stats/commands/option_table.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tools/stats/commands/subcommand.h"

namespace kova::stats {
namespace {

// What a small table took from one command line, or the usage error it gave.
struct Taken {
  std::string name;
  // Empty until the option is given, which tells an absent latitude from one of 0.
  std::optional<double> latitude;
  // 0 can only mean not given, since the table refuses values below 1.
  int years = 0;
  bool force = false;
  std::vector<std::string> positional;
  std::string error;
};

Taken parse(const std::vector<std::string>& arguments) {
  Taken t;
  try {
    // If this throws, the assignment never happens and positional stays empty.
    t.positional = parseOptions(arguments, {textOption("--name", t.name), realOption("--latitude", t.latitude),
                                            wholeOption("--years", t.years, 1), setOption("--force", t.force, true)});
  } catch (const UsageError& e) {
    t.error = e.what();
  }
  return t;
}

struct Case {
  const char* rule;
  std::vector<std::string> arguments;
  std::string name;
  std::optional<double> latitude;
  int years;
  bool force;
  std::vector<std::string> positional;
  // Empty when the command line must parse.
  std::string error;
};

TEST(OptionTable, WalksEveryCommandLineTheSameWay) {
  // In the second row --name consumes "--force" as its text, so force stays false.
  const Case cases[] = {
      {"positionals keep their order around options", {"a", "--years", "3", "b"}, "", {}, 3, false, {"a", "b"}, ""},
      {"a value is the next argument, even one that looks like an option",
       {"--name", "--force", "--latitude", "-41.5"}, "--force", -41.5, 0, false, {}, ""},
      {"a flag takes no value", {"--force", "x"}, "", {}, 0, true, {"x"}, ""},
      {"a repeated option keeps its last value", {"--years", "2", "--years", "5"}, "", {}, 5, false, {}, ""},
      {"a negative number is a positional, not an option", {"-5", "-.5"}, "", {}, 0, false, {"-5", "-.5"}, ""},
      {"an option not in the table", {"a", "--bogus"}, "", {}, 0, false, {}, "unknown option --bogus"},
      {"a value missing at the end", {"--name"}, "", {}, 0, false, {}, "option --name needs a value"},
      {"a value its rule refuses", {"--years", "0"}, "", {}, 0, false, {},
       "--years takes a whole number of at least 1, not '0'"},
  };
  for (const Case& c : cases) {
    const Taken t = parse(c.arguments);
    EXPECT_EQ(t.error, c.error) << c.rule;
    // After an expected error the other fields are not compared: the "--bogus" row lists no
    // positionals although "a" came first.
    if (!c.error.empty()) continue;
    EXPECT_EQ(t.name, c.name) << c.rule;
    EXPECT_EQ(t.latitude, c.latitude) << c.rule;
    EXPECT_EQ(t.years, c.years) << c.rule;
    EXPECT_EQ(t.force, c.force) << c.rule;
    EXPECT_EQ(t.positional, c.positional) << c.rule;
  }
}

}  // namespace
}  // namespace kova::stats
