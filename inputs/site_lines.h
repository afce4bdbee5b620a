#pragma once

#include "formats/site_file.h"
#include "inputs/fixed_names.h"
#include "records/run_parameters.h"
#include "records/station_parameters.h"
#include "textio/text_file.h"

namespace kova {

// The lines of a site file (formats/site_file.h), in file order.

// Lines 1-3.
void readTitles(InputFile& site, SiteTitles& titles);
// Line 4. A start month outside 1-12 or a start day below 1 stops the run.
void readRunParameters(InputFile& site, RunParameters& run);
// Line 5. A latitude outside -90 to 90 stops the run.
void readSiteCoordinates(InputFile& site, StationParameters& station);
// Line 6, with its 20 characters.
ListedName readDailyWeatherFileName(InputFile& site);

}  // namespace kova
