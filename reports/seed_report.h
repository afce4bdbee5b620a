#pragma once

#include "generator/random_streams.h"

namespace kova {

class OutputFile;

// The summary report's seed block: the cycle count of the warm-up, then the
// seed of the stream serving each slot 1..9 and the stream numbers.
void writeSeedReport(OutputFile& summary, const RandomStreams& streams, int generatorCycles);

}  // namespace kova
