#pragma once

namespace kova {

// Denormal results flushed to zero and denormal operands read as zero, all
// floating-point exceptions masked: the mode every run computes in.
void setFloatingPointMode();

}  // namespace kova
