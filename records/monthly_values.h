#pragma once

#include "records/one_based.h"

namespace kova {

// Twelve monthly values, January first, reached by month number 1..12.
using MonthlyValues = OneBased<float, 12>;

}  // namespace kova
