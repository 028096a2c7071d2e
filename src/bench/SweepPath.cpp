#include "bench/SweepPath.h"

#include <array>

namespace Bench {
namespace {

struct TLeg {
  std::int32_t Below;  // the leg applies to steps below this (and not below the previous leg's)
  std::int32_t Dx;
  std::int32_t Dy;
};

// Each leg is 5 pixels a step; the legs shorten as the spiral turns inward.
constexpr std::array<TLeg, 13> kLegs{{
    {100, 5, 0},
    {160, 0, 5},
    {260, -5, 0},
    {310, 0, -5},
    {400, 5, 0},
    {440, 0, 5},
    {520, -5, 0},
    {550, 0, -5},
    {620, 5, 0},
    {640, 0, 5},
    {700, -5, 0},
    {710, 0, -5},
    {kSweepSteps, 5, 0},
}};

}  // namespace

void AdvanceSweep(std::int32_t stepNo, std::int32_t& sweepX, std::int32_t& sweepY) {
  for (const TLeg& leg : kLegs) {
    if (stepNo < leg.Below) {
      sweepX += leg.Dx;
      sweepY += leg.Dy;
      return;
    }
  }
}

}  // namespace Bench
