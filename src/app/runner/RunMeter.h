// Measures runs of the Start button's handler on the real window: the
// score the window shows, the timed interval in ticks and on a microsecond
// clock, the time of each phase, and what went wrong meanwhile.
//
// The meter sits between the class library and the backend and watches only
// GetTickCount, so the run's start and end ticks (read in the phases
// bench/RunPhases.h names) are also read on the microsecond clock at the
// same moment. At each phase boundary it waits for the server to finish the
// work sent so far (one round trip, as the tick read does) before taking
// its reading, so a phase's time includes the server's work; that adds five
// round trips to the timed interval (a few hundredths of a millisecond each
// on a local server).
//
// Right after the start tick it asks the probe whether the window is
// fully visible, which costs no request (the backend answers from the
// visibility the server last reported). The backend's health is read just
// before and just after the handler runs, outside the timed interval; when
// it says that the window manager changed, the meter asks the manager's
// name after the handler has run.
//
// At the start tick, at each phase boundary (after its round trip) and at
// the end tick it also reads the CPU time of this process, the X server
// and the window manager (ProcessCpu.h): system calls that send no
// request, a few microseconds in all, so the request stream is the same.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/result/RunRecord.h"
#include "app/runner/ProcessCpu.h"
#include "system/ForwardingSystem.h"
#include "system/Probe.h"
#include "ui/Unit1.h"

namespace Runner {

using Model::kPhaseCount;
using Model::TRunChecks;
using Model::TRunRecord;

class TRunMeter : public sys::ForwardingSystem {
 public:
  // Forwards the class library's calls to `inner` and reads the same
  // backend's health, visibility and manager through `probe`.
  TRunMeter(sys::System& inner, sys::Probe& probe) : ForwardingSystem(inner), Probe_(probe) {}

  std::uint32_t GetTickCount() override;

  // Runs `form`'s Start handler once as a dispatched event, observing its
  // phases, and measures it. `form` must be built on this meter. Throws if
  // the run did not read its ticks as bench/RunPhases.h says or the window
  // shows no score.
  TRunRecord MeasureOneRun(Unit1::TTest& form);

  // Runs the Start handler once more, not timed, and reads the window's
  // client area back as the drawing begins (what the window showed before
  // it), then at the end of the ellipses, of the rectangles, after the
  // first line fan and after the second (Verification.h's points): at the
  // phase boundaries, and after the first fan's last line. The reads
  // come between the run's calls, so its requests are those of a measured
  // run. The pictures show the drawing only where the window is on the
  // screen and uncovered, and only what was drawn since the server last
  // exposed it (then it shows its background): so while the window was not
  // fully visible at every read, or was exposed between the first read and
  // the last, the run is made again, up to kVerifyAttempts runs in all and
  // no more once kVerifyRetryUs have passed since the first began (a
  // compositing manager that stops redirecting the window covers it, then
  // exposes it, for tens to hundreds of milliseconds after it is shown).
  // The last run's pictures are returned. Throws if a run did not reach
  // every point.
  std::vector<sys::ClientPixels> VerifyOneRun(Unit1::TTest& form);
  static constexpr int kVerifyAttempts = 50;
  // The runs the last VerifyOneRun made.
  [[nodiscard]] int VerificationRuns() const { return VerificationRuns_; }
  static constexpr std::int64_t kVerifyRetryUs = 2'000'000;

  void LineTo(sys::DcId dc, int x, int y) override;

 private:
  struct TReading {
    std::uint32_t Tick = 0;
    std::int64_t Us = 0;
  };
  void PhaseBegins(Unit1::TRunPhase phase);
  // The manager's name (and the processes to read), asked of the server:
  // round trips, never inside the timed interval.
  std::string WindowManagerName();
  [[nodiscard]] TCpuReading ReadCpu(std::int64_t wallUs) const;
  void CheckWindowManager(const sys::Health& after, TRunChecks& checks);
  void RecordTick(const TReading& reading);
  [[nodiscard]] TRunRecord Timings() const;

  sys::Probe& Probe_;
  // The phase the run is in while it is measured; none outside a run.
  std::optional<Unit1::TRunPhase> Phase_;
  sys::WindowId Window_{};
  void VerifyPhaseBegins(Unit1::TRunPhase phase);
  // The verification run's pictures while it runs; none otherwise.
  std::optional<std::vector<sys::ClientPixels>> Pictures_;
  bool InFans_ = false;
  int FanLines_ = 0;  // lines drawn in the verification run's line fans
  // Health::Exposures after the verification run's first read and its last.
  std::uint32_t ExposuresAtFirstRead_ = 0;
  std::uint32_t ExposuresAtLastRead_ = 0;
  bool VisibleAtReads_ = true;  // fully visible at each read so far
  int VerificationRuns_ = 0;
  std::vector<sys::ClientPixels> VerifyOnce(Unit1::TTest& form);
  std::optional<TReading> StartTick_;
  std::optional<TReading> EndTick_;
  std::size_t OtherTicks_ = 0;  // tick reads besides the start and end ticks
  bool VisibleAtStart_ = true;
  std::array<std::int64_t, Unit1::kRunPhases.size()> PhaseStartUs_{};
  std::array<TCpuReading, Unit1::kRunPhases.size()> PhaseStartCpu_{};
  TCpuReading EndCpu_;
  TProcessClock Client_ = TProcessClock::Self();
  TProcessClock Server_;
  TProcessClock ManagerClock_;
  // The manager's name as last asked, and the backend's count of manager
  // changes then: asked again only when the count moves.
  std::optional<std::string> Manager_;
  std::uint32_t ManagerChanges_ = 0;
};

// Microseconds on the monotonic clock.
std::int64_t NowUs();

}  // namespace Runner
