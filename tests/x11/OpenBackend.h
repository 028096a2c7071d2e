// The X11 backend as the tests open it. Losing the server is the one end the
// backend acts on itself (Xlib's IO error handler may not return): in a test
// it ends the process with status 1 and a line saying so, which ctest shows
// as the test's failure.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "system/x11/X11System.h"

namespace kolmira_x11_test {

inline std::unique_ptr<sys::ProbedSystem> OpenBackend(const std::string& display) {
  return sys::x11::OpenX11System(
      display.c_str(),
      {.ExitStatus = 1, .Message = "kolmira x11 test: lost the X server on \"" + display + "\""},
      [](const sys::x11::ProtocolError& error) {
        std::fprintf(stderr, "kolmira x11 test: %s\n", error.Describe().c_str());
      });
}

}  // namespace kolmira_x11_test
