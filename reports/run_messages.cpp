#include "reports/run_messages.h"

#include "textio/layout.h"

namespace kova {

void writeMeasuredFileEnded(OutputFile& summary, const SimulationClock& clock) {
  static const Layout kSwitchMessage("(/,T10,3I4,A,A)");
  kSwitchMessage.write(summary, clock.year, clock.month, clock.dayOfMonth, " RAIN, TEMP, RAD, WIND",
                       " SPEED, & REL HUM ARE GENERATED");
}

void writeMissingDays(OutputFile& errors) {
  static const Layout kMissingDays(R"((5X,"# MISSING DAYS--TEMP= ",I8,2X,"PRCP= ",I8))");
  kMissingDays.write(errors, 0, 0);
}

}  // namespace kova
