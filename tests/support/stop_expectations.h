#pragma once

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "textio/stop.h"

namespace kova::testing {

// Whether `action` ends in a Stop with `status` whose message (without the
// "kova: " the program puts before it) matches `pattern` somewhere.
template <typename Action>
::testing::AssertionResult stops(Action&& action, ExitStatus status, const std::string& pattern) {
  try {
    action();
  } catch (const Stop& stop) {
    if (stop.status() != status)
      return ::testing::AssertionFailure() << "stopped with status " << static_cast<int>(stop.status())
                                           << " instead of " << static_cast<int>(status) << ": " << stop.message();
    if (!std::regex_search(stop.message(), std::regex(pattern)))
      return ::testing::AssertionFailure() << "message '" << stop.message() << "' does not match '" << pattern << "'";
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "did not stop";
}

}  // namespace kova::testing
