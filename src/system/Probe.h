// What a measuring harness reads of a backend, beside the calls the class
// library makes (system/System.h): what went wrong on the connection, whether
// the window was there to be measured, and what the backend runs on.
//
// The class library never sees this interface. Every read is pure virtual:
// a backend that cannot answer one does not build, rather than answer "all
// is well" and have every run judged valid. The composition root opens a
// backend in both roles (ProbedSystem) and hands this one to the harness.
#pragma once

#include <string>

#include "system/System.h"
#include "system/Types.h"

namespace sys {

class Probe {
 public:
  Probe() = default;
  Probe(const Probe&) = delete;
  Probe& operator=(const Probe&) = delete;
  virtual ~Probe() = default;

  // GetHealth and IsFullyVisible send no request, so a harness may read
  // them next to a timed interval; GetDisplayInfo and GetFontFile do.

  // What went wrong since the backend opened (counts only grow).
  virtual Health GetHealth() = 0;
  // Whether a top-level window is mapped and, as the server last reported
  // it, not covered in any part.
  virtual bool IsFullyVisible(WindowId window) = 0;
  virtual DisplayInfo GetDisplayInfo() = 0;
  // The file the font was loaded from; empty when there is none.
  virtual std::string GetFontFile(FontId font) = 0;
};

// A backend with a server behind it, as the composition root opens it: the
// class library gets the System, a harness the Probe.
class ProbedSystem : public System, public Probe {};

}  // namespace sys
