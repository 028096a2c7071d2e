#include "app/runner/RunMeter.h"

#include <charconv>
#include <ctime>
#include <stdexcept>

#include "bench/BenchmarkRun.h"
#include "bench/Score.h"
#include "kcl/TApplication.h"
#include "ui/Unit1.h"

namespace Runner {

std::int64_t NowUs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
}

std::uint32_t TRunMeter::GetTickCount() {
  const std::uint32_t tick = Inner().GetTickCount();
  Ticks_.push_back({tick, NowUs()});
  return tick;
}

// Phase 0 (preparation) is timed from the start tick, which it reads
// itself; the others from their own beginning.
void TRunMeter::PhaseBegins(int phase) {
  if (phase == 0) return;
  (void)Inner().GetTickCount();  // a round trip: the server caught up
  PhaseStartUs_[static_cast<std::size_t>(phase)] = NowUs();
}

TRunRecord TRunMeter::MeasureOneRun() {
  Ticks_.clear();
  Unit1::OnRunPhase = [this](Unit1::TRunPhase phase) { PhaseBegins(static_cast<int>(phase)); };
  Unit1::Test->Application().Perform([] { Unit1::Test->Button1->Click(); });
  Unit1::OnRunPhase = nullptr;
  if (Ticks_.size() != 2) throw std::runtime_error("the run did not finish");

  TRunRecord record;
  record.ElapsedTicks = Bench::ElapsedTicks(Ticks_[0].Tick, Ticks_[1].Tick);
  record.ElapsedUs = Ticks_[1].Us - Ticks_[0].Us;
  PhaseStartUs_[0] = Ticks_[0].Us;
  for (std::size_t i = 0; i < kPhaseCount; ++i) {
    record.PhaseUs[i] = PhaseStartUs_[i + 1] - PhaseStartUs_[i];
  }
  const std::string& shown = Unit1::Test->Label1->Caption();
  auto [end, error] = std::from_chars(shown.data(), shown.data() + shown.size(), record.Score);
  if (error != std::errc() || end != shown.data() + shown.size()) {
    throw std::runtime_error("the window shows \"" + shown + "\" where the score should be");
  }
  return record;
}

}  // namespace Runner
