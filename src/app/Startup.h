// Start-up as both programs do it: open the display, make the application
// object with its window and icon, name it, build the main window.
#pragma once

#include <memory>
#include <string>

#include "kcl/TApplication.h"
#include "system/Probe.h"
#include "ui/Unit1.h"

namespace App {

// How the process ends when the connection to the X server breaks, the one
// ending Xlib leaves no choice about (it cannot be reported and acted on
// later as a lost window is). Signals: Signals.h.
struct TServerLossEnd {
  // False: a window program's way, nothing said (logging off is no
  // failure). True: a line on standard error naming the display.
  bool IsFailure;
  int Status;
};

// The X11 backend on $DISPLAY, or null after one line on standard error
// naming the display and what was wrong. The class library gets it as the
// System; a measuring harness reads it as the Probe.
std::unique_ptr<sys::ProbedSystem> OpenDisplay(const char* program, const TServerLossEnd& end);

// The application and its main window (Unit1::Test), built and not yet
// shown; the window belongs to the application.
struct TStarted {
  std::unique_ptr<kcl::TApplication> Application;
  Unit1::TTest* MainForm = nullptr;
};

// The program started on `system`, or an empty Application after the
// start-up error was reported (standard error, and a box when the display
// works). Characters its fonts lack are named on standard error, once each.
TStarted StartApplication(sys::System& system, const char* program);

// $DISPLAY in quotes, as the programs' messages name the display.
std::string QuotedDisplay();

}  // namespace App
