// Input that arrives while a run is under way waits for it: the run is one
// synchronous handler, and the events queue up behind it in order.
#include "RunFixture.h"

// Xlib last: its macros would clash with gtest's names.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace kolmira_x11_test {
namespace {

using namespace std::chrono_literals;

class RunInputTest : public ServerTest {};

TEST_P(RunInputTest, ACloseRequestDuringARunTakesEffectAfterIt) {
  std::size_t mark = Mark();
  PressStart(Press::Click);
  // Behind the click in the program's queue; through openbox, on its way
  // while the run draws.
  if (Managed()) {
    X().RequestClose(Main());
  } else {
    X().SendDeleteWindow(Main());
  }
  const auto moves = NextRun(mark);
  ASSERT_TRUE(moves) << "the window went before the run ended; the program said: "
                     << Kolmira().Stderr();
  ExpectTour(*moves);
  EXPECT_EQ(Kolmira().WaitExit(10s), 0);
  EXPECT_TRUE(WatchUntil([&] { return CountSince(mark, Sight::WindowGone) > 0; }, 5s));
}

TEST_P(RunInputTest, ASpaceTypedDuringTheTourStartsExactlyOneMoreRun) {
  const std::size_t start = Mark();
  std::size_t mark = start;
  PressStart(Press::Enter);
  ASSERT_TRUE(WatchUntil([&] { return !MovesSince(mark).empty(); }, kRunWait)) << "no tour";
  // While the test holds the server, it carries out none of the program's
  // (or openbox's) requests, and each move of the tour waits until its own
  // has been carried out. So if the log shows the tour unfinished now, the
  // program is still inside it while the key goes in.
  XGrabServer(X().Raw());
  X().Sync();
  Poll();
  const std::size_t movesBefore = MovesSince(mark).size();
  const bool endedBefore = CountSince(mark, Sight::ButtonShown) > 0;
  X().Key(XK_space, true);
  X().Key(XK_space, false);
  XUngrabServer(X().Raw());
  X().Sync();
  ASSERT_FALSE(endedBefore);
  ASSERT_LT(movesBefore, TourCorners().size()) << "the tour was over before the key";

  const auto first = NextRun(mark);
  ASSERT_TRUE(first) << "the first run never ended";
  ExpectTour(*first);
  const auto second = NextRun(mark);
  ASSERT_TRUE(second) << "the Space typed during the run started no run";
  ExpectTour(*second);
  // A key still queued would start its run as soon as the last one ended;
  // this waits well past that.
  WatchUntil([&] { return CountSince(mark, Sight::ButtonHidden) > 0; }, 2s);
  EXPECT_EQ(CountSince(mark, Sight::ButtonHidden), 0) << "a third run started";
  EXPECT_EQ(VisitsSince(start, {40, 0}), 2);
  ExpectRestored();
}

INSTANTIATE_TEST_SUITE_P(Run, RunInputTest, ::testing::Values(false, true), ServerName);

}  // namespace
}  // namespace kolmira_x11_test
