#pragma once

#include "records/network.h"
#include "textio/text_file.h"

namespace kova {

// The network file: the stations a network generates together and the
// latent correlations of their shared daily deviates (docs/network.md).
//
// Its first line is kNetworkHeader. Every other line is blank, a comment
// from '#' to its end, or an entry of blank-separated words:
//   STATION RUNNAME        a station: a run of the run control file, by name;
//                          the stations' order is the matrices' order
//   OCCURRENCE MONTHS      a matrix heading, followed by one line per
//   AMOUNT MONTHS          station of as many correlations; MONTHS is ALL,
//   RESIDUAL MONTHS        a month 1..12, a range 3-5 or a list 12,1,2
// Every STATION comes before the first matrix; each of the three matrices
// is given for each month once.
inline constexpr const char* kNetworkHeader = "KOVA NETWORK 1";
// Networks are kept to a size whose matrices (36 of them) stay small.
inline constexpr int kMostNetworkStations = 400;

// Reads the whole file. Stops (bad input, "FILE, line N: what") at a line
// that is no entry, a word that is no finite number, a station named twice,
// a matrix row of the wrong length, a correlation outside -1..1, a diagonal
// other than 1, a matrix that is not symmetric (beyond the rounding of
// written values, which is evened out), a month given twice for a matrix,
// and, at the end, a month left without one. A matrix that is a
// correlation matrix but not positive definite is read as it is: the
// caller repairs it (generator/correlation_repair.h) and says so.
NetworkDescription readNetwork(InputFile& file);

}  // namespace kova
