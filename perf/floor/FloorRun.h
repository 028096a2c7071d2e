// One run of the workload on the floor's window, timed as kolmira-bench
// times kolmira's: the start and end ticks are read after a round trip, and
// each phase boundary waits for the server (one more round trip) before its
// clock reading.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "FloorWindow.h"
#include "app/result/RunRecord.h"

namespace Floor {

class Canvas;

// The workload on one window, run as often as asked; the canvas's pen and
// brush carry over from one run to the next, as the form's do.
class Workload {
 public:
  explicit Workload(FloorWindow& window);
  ~Workload();
  Workload(const Workload&) = delete;
  Workload& operator=(const Workload&) = delete;

  // The window must be open, at (0, 0), with the button shown; so it is
  // again afterwards (with every queued event dropped).
  Model::TRunRecord RunOnce();

 private:
  FloorWindow& window_;
  std::unique_ptr<Canvas> canvas_;
};

}  // namespace Floor
