#include <gtest/gtest.h>

#include <limits>

#include "bench/Score.h"

namespace {

TEST(Score, EdgeValues) {
  const struct {
    std::uint32_t Elapsed;
    std::int32_t Score;
    const char* Text;
  } cases[] = {
      {0, 91700000, "91700000"},  // within one tick: counted as 1 ms
      {1, 91700000, "91700000"},
      {3, 30566666, "30566666"},  // truncated, not rounded
      {917, 100000, "100000"},
      {9170, 10000, "10000"},
      {91700000, 1, "1"},
      {91700001, 0, "0"},
      {std::numeric_limits<std::int32_t>::max(), 0, "0"},
      {std::numeric_limits<std::uint32_t>::max(), 0, "0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Bench::ScoreFor(c.Elapsed), c.Score) << c.Elapsed << " ms";
    EXPECT_EQ(Bench::ScoreText(Bench::ScoreFor(c.Elapsed)), c.Text) << c.Elapsed << " ms";
  }
}

TEST(Score, ElapsedSurvivesTheTickWrap) {
  const struct {
    std::uint32_t Start;
    std::uint32_t End;
    std::uint32_t Elapsed;
  } cases[] = {
      {1000, 1917, 917},
      {0xFFFFFF00U, 0x00000095U, 0x195},
      {0xFFFFFFFFU, 0, 1},
      {5, 5, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(Bench::ElapsedTicks(c.Start, c.End), c.Elapsed);
}

}  // namespace
