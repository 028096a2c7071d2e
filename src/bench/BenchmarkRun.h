// The benchmark run behind the Start button, in its phases. TTest's
// Button1Click runs them in order; they are declared here so that a harness
// can observe the phase boundaries of the very same code.
#pragma once

#include <functional>

namespace Unit1 {

enum class TRunPhase { Preparation, EllipseSweeps, RectangleSweeps, LineFans, WindowTour, Finish };

// Called as each phase begins, when set. The window program leaves it empty;
// a measuring harness sets it to take its own clock readings.
extern std::function<void(TRunPhase)> OnRunPhase;

}  // namespace Unit1
