// The phases of the benchmark run, defined once: the run announces them in
// this order, the runner times them, the reports name them, and the X11
// floor (perf/floor) times its replica by the same table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace Unit1 {

enum class TRunPhase : std::uint8_t {
  Preparation,
  EllipseSweeps,
  RectangleSweeps,
  LineFans,
  WindowTour,
  Finish
};

struct TRunPhaseInfo {
  TRunPhase Phase;
  const char* Name;  // as reports and JSON keys name it
};

// In the order the run enters them, which is the enumerators' order. Each
// phase but the last is timed from its beginning to the next one's; the
// last, Finish, reads the end tick and shows the score.
inline constexpr std::array<TRunPhaseInfo, 6> kRunPhases{{
    {TRunPhase::Preparation, "preparation"},
    {TRunPhase::EllipseSweeps, "ellipses"},
    {TRunPhase::RectangleSweeps, "rectangles"},
    {TRunPhase::LineFans, "lines"},
    {TRunPhase::WindowTour, "tour"},
    {TRunPhase::Finish, "finish"},
}};

inline constexpr std::size_t kTimedPhaseCount = kRunPhases.size() - 1;

// The phase's place in kRunPhases; throws for a value that is no phase.
constexpr std::size_t PhaseIndex(TRunPhase phase) {
  for (std::size_t i = 0; i < kRunPhases.size(); ++i) {
    if (kRunPhases[i].Phase == phase) return i;
  }
  throw std::out_of_range("not a phase of the run");
}

constexpr bool PhasesInEnumeratorOrder() {
  for (std::size_t i = 0; i < kRunPhases.size(); ++i) {
    if (static_cast<std::size_t>(kRunPhases[i].Phase) != i) return false;
  }
  return true;
}
static_assert(PhasesInEnumeratorOrder(), "kRunPhases lists every phase once, in order");

// The run reads the tick exactly twice: the start tick during Preparation
// (after the window is put in place) and the end tick as Finish begins.
// The first timed phase is measured from the start tick, and the end tick
// closes the last one.
inline constexpr TRunPhase kStartTickPhase = TRunPhase::Preparation;
inline constexpr TRunPhase kEndTickPhase = TRunPhase::Finish;
inline constexpr std::size_t kTickReadsPerRun = 2;
static_assert(PhaseIndex(kStartTickPhase) == 0, "the start tick opens the first timed phase");
static_assert(PhaseIndex(kEndTickPhase) == kTimedPhaseCount,
              "the end tick closes the last timed phase");

}  // namespace Unit1
