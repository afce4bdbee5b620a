#pragma once

#include <string>
#include <vector>

#include "generator/daily_loop.h"
#include "generator/network_field.h"
#include "records/run_parameters.h"

namespace kova {

// One station of a network run, prepared as a single run is (inputs read,
// parameters prepared, streams prepared); owned by the caller.
struct NetworkStation {
  ModelState* state;
  const RunParameters* run;
  DaySink* sink;
};

// Why the stations' days cannot line up (start date, years, leap-year
// rule differ from the first station's), naming the station by its index;
// empty when they can.
std::string networkCalendarProblem(const std::vector<NetworkStation>& stations);

// Simulates the stations of a network together, a year at a time, station
// by station in the network's order: the field's draws of a day are made
// once, when the first station reaches the day, and kept for the others
// until the year ends. Memory holds one year of draws whatever the run's
// length, and each station's state stays its own.
// REQUIRES: networkCalendarProblem is empty; field.stations() ==
// stations.size(); no station reads a measured daily weather file.
void runNetwork(NetworkField& field, const std::vector<NetworkStation>& stations);

}  // namespace kova
