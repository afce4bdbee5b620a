#include <iostream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/process_signals.h"
#include "app/standard_descriptors.h"

int main(int argc, char** argv) {
  kova::openClosedStandardDescriptors();
  kova::ignoreWriteSignals();
  return kova::runCommandLine(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
