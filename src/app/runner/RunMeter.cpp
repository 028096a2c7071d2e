#include "app/runner/RunMeter.h"

#include <charconv>
#include <ctime>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

#include "bench/RunWork.h"
#include "bench/Score.h"
#include "kcl/TApplication.h"
#include "ui/Unit1.h"

namespace Runner {

namespace {

// Observes the form's run for as long as it lives, and leaves its phase
// hook empty again however the run ends.
class TPhaseHook {
 public:
  TPhaseHook(Unit1::TTest& form, std::function<void(Unit1::TRunPhase)> hook) : Form_(form) {
    Form_.OnRunPhase = std::move(hook);
  }
  ~TPhaseHook() { Form_.OnRunPhase = nullptr; }
  TPhaseHook(const TPhaseHook&) = delete;
  TPhaseHook& operator=(const TPhaseHook&) = delete;

 private:
  Unit1::TTest& Form_;
};

TRunChecks ChecksBetween(const sys::Health& before, const sys::Health& after, bool visible) {
  TRunChecks checks;
  checks.FullyVisibleAtStart = visible;
  checks.MovesNotCarriedOut = after.MovesNotCarriedOut - before.MovesNotCarriedOut;
  checks.ProtocolErrors = after.ProtocolErrors - before.ProtocolErrors;
  checks.WindowLost = after.WindowLost;
  return checks;
}

std::int32_t ShownScore(const Unit1::TTest& form) {
  const std::string& shown = form.Label1->Caption();
  std::int32_t score = 0;
  auto [end, error] = std::from_chars(shown.data(), shown.data() + shown.size(), score);
  if (error != std::errc() || end != shown.data() + shown.size()) {
    throw std::runtime_error("the window shows \"" + shown + "\" where the score should be");
  }
  return score;
}

}  // namespace

std::int64_t NowUs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
}

std::uint32_t TRunMeter::GetTickCount() {
  const std::uint32_t tick = Inner().GetTickCount();
  if (Phase_) RecordTick({tick, NowUs()});
  return tick;
}

void TRunMeter::RecordTick(const TReading& reading) {
  if (*Phase_ == Unit1::kStartTickPhase && !StartTick_) {
    StartTick_ = reading;
    PhaseStartCpu_[Unit1::PhaseIndex(Unit1::kStartTickPhase)] = ReadCpu(reading.Us);
    // The clock runs from here: this read must cost no request.
    VisibleAtStart_ = Probe_.IsFullyVisible(Window_);
  } else if (*Phase_ == Unit1::kEndTickPhase && !EndTick_) {
    EndTick_ = reading;
    EndCpu_ = ReadCpu(reading.Us);
  } else {
    ++OtherTicks_;
  }
}

// The first timed phase is timed from the start tick, which it reads
// itself; the others from their own beginning.
void TRunMeter::PhaseBegins(Unit1::TRunPhase phase) {
  Phase_ = phase;
  if (phase == Unit1::kStartTickPhase) return;
  (void)Inner().GetTickCount();  // a round trip: the server caught up
  const std::int64_t now = NowUs();
  PhaseStartUs_[Unit1::PhaseIndex(phase)] = now;
  PhaseStartCpu_[Unit1::PhaseIndex(phase)] = ReadCpu(now);
}

TCpuReading TRunMeter::ReadCpu(std::int64_t wallUs) const {
  // The server last: the latest it can be read, so it is most likely asleep.
  TCpuReading reading;
  reading.WallUs = wallUs;
  reading.Client = Client_.Us();
  reading.Manager = ManagerClock_.Us();
  reading.Server = Server_.Us();
  return reading;
}

TRunRecord TRunMeter::Timings() const {
  if (!StartTick_ || !EndTick_) throw std::runtime_error("the run did not finish");
  if (OtherTicks_ != 0) {
    throw std::runtime_error("the run read the tick " +
                             std::to_string(Unit1::kTickReadsPerRun + OtherTicks_) +
                             " times where it reads it " + std::to_string(Unit1::kTickReadsPerRun));
  }
  TRunRecord record;
  record.ElapsedTicks = Bench::ElapsedTicks(StartTick_->Tick, EndTick_->Tick);
  record.ElapsedUs = EndTick_->Us - StartTick_->Us;
  std::array<std::int64_t, Unit1::kRunPhases.size()> starts = PhaseStartUs_;
  starts[Unit1::PhaseIndex(Unit1::kStartTickPhase)] = StartTick_->Us;
  for (std::size_t i = 0; i < kPhaseCount; ++i) record.Phases[i].Us = starts[i + 1] - starts[i];
  const bool managerRuns = Manager_ && !Manager_->empty();
  std::array<TCpuReading, Unit1::kRunPhases.size()> cpu = PhaseStartCpu_;
  for (std::size_t i = 0; i < kPhaseCount; ++i)
    record.Phases[i].Cpu = SplitBetween(cpu[i], cpu[i + 1], managerRuns);
  record.Cpu = SplitBetween(cpu[0], EndCpu_, managerRuns);
  return record;
}

TRunRecord TRunMeter::MeasureOneRun(Unit1::TTest& form) {
  Window_ = form.Handle();
  StartTick_.reset();
  EndTick_.reset();
  OtherTicks_ = 0;
  VisibleAtStart_ = true;
  if (!Manager_) {
    Manager_ = WindowManagerName();
    ManagerChanges_ = Probe_.GetHealth().WindowManagerChanges;
  }
  const sys::Health before = Probe_.GetHealth();
  {
    const TPhaseHook hook(form, [this](Unit1::TRunPhase phase) { PhaseBegins(phase); });
    // Perform reports an error escaping the handler and returns.
    form.Application().Perform([&form] { form.Button1->Click(); });
  }
  Phase_.reset();
  const sys::Health after = Probe_.GetHealth();
  TRunRecord record = Timings();
  record.Checks = ChecksBetween(before, after, VisibleAtStart_);
  CheckWindowManager(after, record.Checks);
  record.Score = ShownScore(form);
  return record;
}

void TRunMeter::LineTo(sys::DcId dc, int x, int y) {
  Inner().LineTo(dc, x, y);
  if (Pictures_ && InFans_ && ++FanLines_ == Unit1::kFanRight + Unit1::kFanBottom) {
    Pictures_->push_back(Probe_.ReadClientArea(Window_));
  }
}

void TRunMeter::VerifyPhaseBegins(Unit1::TRunPhase phase) {
  InFans_ = phase == Unit1::TRunPhase::LineFans;
  switch (phase) {
    case Unit1::TRunPhase::EllipseSweeps:    // what the window shows before
    case Unit1::TRunPhase::RectangleSweeps:  // the ellipses are done
    case Unit1::TRunPhase::LineFans:         // the rectangles are done
    case Unit1::TRunPhase::WindowTour:       // the second fan is done
      Pictures_->push_back(Probe_.ReadClientArea(Window_));
      // After the read's round trip: the events sent before it are queued.
      if (phase == Unit1::TRunPhase::EllipseSweeps) {
        ExposuresAtFirstRead_ = Probe_.GetHealth().Exposures;
        VisibleAtReads_ = true;
      }
      ExposuresAtLastRead_ = Probe_.GetHealth().Exposures;
      VisibleAtReads_ = VisibleAtReads_ && Probe_.IsFullyVisible(Window_);
      break;
    default:
      break;
  }
}

std::vector<sys::ClientPixels> TRunMeter::VerifyOneRun(Unit1::TTest& form) {
  Window_ = form.Handle();
  if (!Manager_) {
    // A manager change during the verification counts against the first
    // measured run.
    Manager_ = WindowManagerName();
    ManagerChanges_ = Probe_.GetHealth().WindowManagerChanges;
  }
  const std::int64_t startUs = NowUs();
  VerificationRuns_ = 1;
  std::vector<sys::ClientPixels> pictures = VerifyOnce(form);
  for (int attempt = 1; attempt < kVerifyAttempts && NowUs() - startUs < kVerifyRetryUs;
       ++attempt) {
    if (VisibleAtReads_ && ExposuresAtLastRead_ == ExposuresAtFirstRead_) break;
    // Take the events that told it (and repaint), and look again.
    form.Application().ProcessMessages();
    pictures = VerifyOnce(form);
    ++VerificationRuns_;
  }
  return pictures;
}

std::vector<sys::ClientPixels> TRunMeter::VerifyOnce(Unit1::TTest& form) {
  Pictures_.emplace();
  InFans_ = false;
  FanLines_ = 0;
  ExposuresAtFirstRead_ = ExposuresAtLastRead_ = 0;
  VisibleAtReads_ = false;  // until the first read says otherwise
  {
    const TPhaseHook hook(form, [this](Unit1::TRunPhase phase) { VerifyPhaseBegins(phase); });
    form.Application().Perform([&form] { form.Button1->Click(); });
  }
  std::vector<sys::ClientPixels> pictures = std::move(*Pictures_);
  Pictures_.reset();
  InFans_ = false;
  if (pictures.size() != 5) throw std::runtime_error("the verification run did not finish");
  return pictures;
}

std::string TRunMeter::WindowManagerName() {
  const sys::DisplayInfo info = Probe_.GetDisplayInfo();
  Server_ = TProcessClock(info.ServerPid);
  ManagerClock_ = TProcessClock(info.ManagerPid);
  return info.WindowManager;
}

// A change since the last run ended counts against this one too: its
// events may have been dispatched between the two, and this run was then
// measured on another desktop than the ones before it.
void TRunMeter::CheckWindowManager(const sys::Health& after, TRunChecks& checks) {
  if (after.WindowManagerChanges == ManagerChanges_) return;
  checks.WindowManagerChanged = true;
  checks.WindowManagerBefore = *Manager_;
  Manager_ = WindowManagerName();
  checks.WindowManagerAfter = *Manager_;
  ManagerChanges_ = after.WindowManagerChanges;
}

}  // namespace Runner
