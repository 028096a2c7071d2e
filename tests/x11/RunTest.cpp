// The benchmark run on a real server, started the ways a user starts it:
// the window tours the screen, comes home and shows a score; the button,
// the focus and the labels come back.
#include <tuple>

#include "RunFixture.h"

namespace kolmira_x11_test {
namespace {

class PressTest : public RunFixture, public ::testing::WithParamInterface<std::tuple<bool, Press>> {
 protected:
  void SetUp() override { Launch(std::get<0>(GetParam())); }
};

TEST_P(PressTest, StartRunsTheTourAndLeavesAScore) {
  EXPECT_FALSE(ShownScore()) << "the caption before any run is no score";
  std::size_t mark = Mark();
  PressStart(std::get<1>(GetParam()));
  const auto moves = NextRun(mark);
  ASSERT_TRUE(moves) << "no run ended";
  ExpectTour(*moves);
  ExpectRestored();
  ExpectPlausibleScore(WaitForScore());
}

INSTANTIATE_TEST_SUITE_P(Run, PressTest,
                         ::testing::Combine(::testing::Values(false, true),
                                            ::testing::Values(Press::Click, Press::Space,
                                                              Press::Enter)),
                         [](const ::testing::TestParamInfo<std::tuple<bool, Press>>& info) {
                           return ServerName({std::get<0>(info.param), info.index}) + "_" +
                                  PressName(std::get<1>(info.param));
                         });

class RunTest : public ServerTest {};

TEST_P(RunTest, ASecondRunTakesTheTourAgainAndShowsAScoreAgain) {
  std::size_t mark = Mark();
  PressStart(Press::Enter);
  ASSERT_TRUE(NextRun(mark));
  ExpectPlausibleScore(WaitForScore());

  PressStart(Press::Enter);
  const auto second = NextRun(mark);
  ASSERT_TRUE(second) << "the second run never ended";
  ExpectTour(*second);
  ExpectRestored();
  ExpectPlausibleScore(WaitForScore());
}

INSTANTIATE_TEST_SUITE_P(Run, RunTest, ::testing::Values(false, true), ServerName);

}  // namespace
}  // namespace kolmira_x11_test
