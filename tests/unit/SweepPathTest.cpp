/*
 * Replays one sweep from (1, 1) and checks the recorded path for its corners, its step length and
 * range, and its repeatability. Each test builds its own path through RunPass, so none depends on
 * another.
 */
#include <gtest/gtest.h>

#include <vector>

#include "bench/SweepPath.h"

namespace {

struct TOrigin {
  std::int32_t X;
  std::int32_t Y;
  // EXPECT_EQ needs this for single origins and for whole vectors of them.
  bool operator==(const TOrigin&) const = default;
};

std::vector<TOrigin> RunPass() {
  std::int32_t x = 1;
  std::int32_t y = 1;
  std::vector<TOrigin> origins{{x, y}};  // index n: the origin after step n
  for (std::int32_t step = 1; step <= 760; ++step) {
    // Moves x and y in place, so steps must run in order, each from where the last ended.
    Bench::AdvanceSweep(step, x, y);
    origins.push_back({x, y});
  }
  return origins;
}

// The origin after the last step of every leg, and the edge steps around
// the turns.
TEST(SweepPath, PassesThroughEveryCornerOfTheSpiral) {
  const std::vector<TOrigin> origins = RunPass();
  const struct {
    int Step;
    TOrigin Origin;
  } expected[] = {
      {1, {6, 1}},       {99, {496, 1}},    {100, {496, 6}},   {159, {496, 301}}, {160, {491, 301}},
      {259, {-4, 301}},  {309, {-4, 51}},   {399, {446, 51}},  {439, {446, 251}}, {519, {46, 251}},
      {549, {46, 101}},  {619, {396, 101}}, {639, {396, 201}}, {699, {96, 201}},  {709, {96, 151}},
      {759, {346, 151}}, {760, {346, 151}},
  };
  for (const auto& e : expected) {
    EXPECT_EQ(origins[e.Step], e.Origin) << "after step " << e.Step;
  }
}

TEST(SweepPath, MovesOneAxisFivePixelsPerStepAndStaysInItsRange) {
  const std::vector<TOrigin> origins = RunPass();
  for (std::size_t n = 1; n < origins.size(); ++n) {
    const int dx = origins[n].X - origins[n - 1].X;
    const int dy = origins[n].Y - origins[n - 1].Y;
    if (n == 760) {
      EXPECT_EQ(dx * dx + dy * dy, 0) << "step 760 makes no move";
    } else {
      // Squaring accepts a move of 5 in either direction on either axis.
      EXPECT_EQ(dx * dx + dy * dy, 25) << "step " << n;
    }
    // The leg of steps 160 to 259 ends here: 496 - 100 * 5 = -4.
    EXPECT_GE(origins[n].X, -4);
    EXPECT_LE(origins[n].X, 496);
    EXPECT_GE(origins[n].Y, 1);
    EXPECT_LE(origins[n].Y, 301);
  }
}

// State kept between calls could make the second pass differ from the first.
TEST(SweepPath, HasNoStateOfItsOwn) { EXPECT_EQ(RunPass(), RunPass()); }

}  // namespace
