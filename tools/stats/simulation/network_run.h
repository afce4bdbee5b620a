#pragma once

#include <string>
#include <vector>

#include "records/realization.h"
#include "tools/stats/series/network_series.h"

namespace kova::stats {

// kova's network run (kova --network) of the working directory `directory`,
// in this process: the names kova reads and writes are taken in that
// directory, nothing changes the process's current directory. Throws
// Stop with kova's message when the run stops.
void runNetworkIn(const std::string& directory, const std::string& networkFile, const Realization& realization);

// The daily outputs RUN.DLY of the runs, in that order, on one calendar.
NetworkSeries readNetworkOutputs(const std::string& directory, const std::vector<std::string>& runNames);

// The run names of a network file's STATION lines, in order.
std::vector<std::string> networkRunNames(const std::string& networkFilePath);

}  // namespace kova::stats
