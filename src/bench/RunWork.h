// What each timed phase of the run draws or moves, counted from the
// workload (BenchmarkRun.cpp), for rates as x11perf gives them: objects
// per second and pixels filled per second. The counts are the workload's
// own; a unit test holds them to the calls the run makes.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

#include "bench/RunPhases.h"
#include "bench/SweepPath.h"

namespace Unit1 {

struct TPhaseWork {
  std::int64_t Objects = 0;  // shapes drawn, or window moves
  double Pixels = 0;         // the area the shapes cover, overdraw counted
};

inline constexpr std::int32_t kEllipseCount = 2 * Bench::kSweepSteps;
inline constexpr std::int32_t kRectangleCount = 4 * Bench::kSweepSteps;
inline constexpr std::int32_t kShapeSide = 100;  // both shapes' box, 100 x 100
inline constexpr std::int32_t kFanRight = 401;   // lines to the right edge, y 0..400
inline constexpr std::int32_t kFanBottom = 601;  // lines to the bottom edge, x 0..600
inline constexpr std::int32_t kLineCount = 2 * (kFanRight + kFanBottom);
// 142 position assignments, two of which repeat the position before them.
inline constexpr std::int32_t kWindowMoves = 140;

// A line's pixels are its length times its pen's width (the second fan is
// 2 pixels wide); an ellipse's the disc in its box; a rectangle's its box.
inline double FanPixels(int penWidth) {
  double length = 0;
  for (int y = 0; y < kFanRight; ++y) length += std::hypot(600.0, y);
  for (int x = 0; x < kFanBottom; ++x) length += std::hypot(double(x), 400.0);
  return length * penWidth;
}

// What the timed phase `timedPhase` (an index of kRunPhases below
// kTimedPhaseCount) does; Preparation draws nothing that counts.
inline TPhaseWork PhaseWork(std::size_t timedPhase) {
  constexpr double kPi = 3.14159265358979323846;
  constexpr double kSide = kShapeSide;
  switch (kRunPhases.at(timedPhase).Phase) {
    case TRunPhase::EllipseSweeps:
      return {kEllipseCount, kEllipseCount * kPi * kSide * kSide / 4};
    case TRunPhase::RectangleSweeps:
      return {kRectangleCount, kRectangleCount * kSide * kSide};
    case TRunPhase::LineFans:
      return {kLineCount, FanPixels(1) + FanPixels(2)};
    case TRunPhase::WindowTour:
      return {kWindowMoves, 0};
    default:
      return {};
  }
}

}  // namespace Unit1
