#pragma once

namespace kova {

// Opens /dev/null on each of the descriptors 0 (standard input), 1 and 2
// (standard output and error) that is closed, so that no file the program
// opens later can take one of them: with standard output closed, the first
// output file would otherwise get descriptor 1 and the console lines with it.
// Call first thing in main.
void openClosedStandardDescriptors();

}  // namespace kova
