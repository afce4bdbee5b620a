#pragma once

namespace kova {

// The program: start-up, one run per record of the run control file until
// the record with site number 0, then End. Returns the exit status.
int runProgram();

}  // namespace kova
