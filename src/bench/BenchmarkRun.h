// The benchmark run behind the Start button, in its phases (bench/RunPhases.h).
// TTest's Button1Click runs them in order; the hook is declared here so that
// a harness can observe the phase boundaries of the very same code.
#pragma once

#include <functional>

#include "bench/RunPhases.h"

namespace Unit1 {

// Called as each phase begins, when set. The window program leaves it empty;
// a measuring harness sets it to take its own clock readings.
extern std::function<void(TRunPhase)> OnRunPhase;

}  // namespace Unit1
