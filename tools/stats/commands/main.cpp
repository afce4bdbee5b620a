/*
 * Passes the arguments after the program name to runStatsProgram and returns its result as the
 * exit status.
 */
#include "tools/stats/commands/command_line.h"

int main(int argc, char** argv) {
  return kova::stats::runStatsProgram(std::vector<std::string>(argv + 1, argv + argc));
}
