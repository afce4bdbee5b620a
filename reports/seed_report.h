#pragma once

#include "generator/random_streams.h"

namespace kova {

class OutputFile;

// The summary report's seed block: the cycle count of the warm-up, then the
// seed of the stream serving each slot 1..9 and the stream numbers. A
// realization above 0 names itself in the heading instead of the cycles;
// its PCG32 streams show each slot's state and increment in hexadecimal.
void writeSeedReport(OutputFile& summary, const RandomStreams& streams, int generatorCycles,
                     const Realization& realization = {});

}  // namespace kova
