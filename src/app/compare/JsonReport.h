// The comparison as one JSON object for scripts (`compare --json`).
#pragma once

#include <ostream>

#include "app/compare/Comparison.h"

namespace Runner::Compare {

void PrintJson(std::ostream& out, const TCompareReport& report);

}  // namespace Runner::Compare
