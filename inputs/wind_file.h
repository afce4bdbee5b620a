#pragma once

#include <string>

#include "records/station_parameters.h"
#include "textio/text_file.h"

namespace kova {

class OutputFile;

// Opens the monthly wind file and skips its two header lines.
void openWindFile(InputFile& file, const std::string& name);

// Reads the monthly means and the sixteen direction lines, completes the
// wind values of `station` and writes the wind speed row and power line.
void readWindFile(InputFile& file, StationParameters& station, OutputFile& summary);

// Integral over (0, 1) of (-ln x)^a by trapezoids walking from x = 1 toward
// 0, halving the step near 0; close to the gamma function of 1 + a.
float powerLogIntegral(float a);

}  // namespace kova
