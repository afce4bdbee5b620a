#pragma once

#include <string>

#include "formats/wind_file.h"
#include "records/station_parameters.h"
#include "textio/text_file.h"

namespace kova {

// Opens the monthly wind file (formats/wind_file.h) and skips its header
// lines. `namedBy` says which list line named it, for the message when it
// cannot be opened.
void openWindFile(InputFile& file, const std::string& name, FileSystem& files = diskFileSystem(),
                  const NamedBy& namedBy = {});

// Reads the line of monthly mean speeds (a blank month takes the monthly
// statistics file's speed) and their annual mean.
void readWindSpeeds(InputFile& file, StationParameters& station);
// Reads the sixteen direction lines that follow, which the generator does not
// use, and sets the monthly scales of the wind speed distribution.
void readWindDirections(InputFile& file, StationParameters& station);

// Integral over (0, 1) of (-ln x)^a by trapezoids walking from x = 1 toward
// 0, halving the step near 0; close to the gamma function of 1 + a.
float powerLogIntegral(float a);

}  // namespace kova
