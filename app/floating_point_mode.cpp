#include "app/floating_point_mode.h"

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace kova {

void setFloatingPointMode() {
#if defined(__x86_64__) || defined(__i386__)
  constexpr unsigned kFlushToZero = 0x8000;
  constexpr unsigned kDenormalsAreZero = 0x0040;
  constexpr unsigned kAllExceptionsMasked = 0x1F80;
  _mm_setcsr(_mm_getcsr() | kFlushToZero | kDenormalsAreZero | kAllExceptionsMasked);
#endif
}

}  // namespace kova
