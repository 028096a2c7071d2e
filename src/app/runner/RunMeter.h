// Measures runs of the Start button's handler on the real window: the
// score the window shows, the timed interval in ticks and on a microsecond
// clock, and the time of each phase.
//
// The meter sits between the class library and the backend and watches only
// GetTickCount, so the run's two tick reads are also read on the
// microsecond clock at the same moment. At each phase boundary it waits for
// the server to finish the work sent so far (one round trip, as the tick
// read does) before taking its reading, so a phase's time includes the
// server's work; that adds five round trips to the timed interval (a few
// hundredths of a millisecond each on a local server).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "app/runner/RunRecord.h"
#include "system/ForwardingSystem.h"

namespace Runner {

class TRunMeter : public sys::ForwardingSystem {
 public:
  using ForwardingSystem::ForwardingSystem;

  std::uint32_t GetTickCount() override;

  // Runs the handler once as a dispatched event and measures it.
  TRunRecord MeasureOneRun();

 private:
  struct TReading {
    std::uint32_t Tick;
    std::int64_t Us;
  };
  void PhaseBegins(int phase);

  std::vector<TReading> Ticks_;
  std::array<std::int64_t, kPhaseCount + 1> PhaseStartUs_{};
};

// Microseconds on the monotonic clock.
std::int64_t NowUs();

}  // namespace Runner
