#include <cstdio>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/process_signals.h"
#include "app/standard_descriptors.h"

int main(int argc, char** argv) {
  kova::openClosedStandardDescriptors();
  kova::ignoreWriteSignals();
  try {
    return kova::runCommandLine(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
  } catch (const std::bad_alloc&) {
    std::fputs("kova: out of memory\n", stderr);
    return 1;
  }
}
