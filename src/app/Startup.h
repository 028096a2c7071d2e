// Start-up as both programs do it: open the display, make the application
// object with its window and icon, name it, build the main window.
#pragma once

#include <memory>

#include "kcl/TApplication.h"
#include "system/Probe.h"

namespace App {

// How the process ends when the session does under it: the X server lost,
// or a window of ours destroyed by another client. (Signals: Signals.h.)
struct TSessionEnd {
  // False: a window program's way, exit 0 and nothing said (logging off
  // is no failure). True: a line on standard error naming what happened
  // and `Status`.
  bool IsFailure = false;
  int Status = 0;
};

// The X11 backend on $DISPLAY, or null after one line on standard error
// naming the display and what was wrong. The class library gets it as the
// System; a measuring harness reads it as the Probe.
std::unique_ptr<sys::ProbedSystem> OpenDisplay(const char* program, const TSessionEnd& end = {});

// The application with its main window Unit1::Test built and not yet shown,
// or null after the start-up error was reported (standard error, and a box
// when the display works). Characters its fonts lack are named on standard
// error, once each.
std::unique_ptr<kcl::TApplication> StartApplication(sys::System& system, const char* program);

}  // namespace App
