// IsFullyVisible: mapped and, as the server last said, covered nowhere;
// Health::Exposures: how often the server said a window lost what it
// showed. Events still queued count (once), and the class library gets them
// all the same.
#include <variant>

#include "X11BackendFixture.h"

namespace kolmira_x11_test {
namespace {

class VisibilityTest : public BackendTest<true> {};

TEST_F(VisibilityTest, FollowsTheServersNoticesQueuedOrNot) {
  sys::TopWindowParams params;
  params.Owner = System().CreateAppWindow("seen app");
  params.Caption = "seen";
  params.Position = {100, 100};
  params.ClientSize = {300, 200};
  const sys::WindowId window = System().CreateTopWindow(params);
  EXPECT_FALSE(System().IsFullyVisible(window)) << "not mapped yet";
  System().ShowWindow(window, sys::ShowCmd::Normal);
  const auto native = Client().WaitForWindow({.title = "seen"});
  ASSERT_TRUE(native);
  EXPECT_TRUE(testx::WaitUntil([&] { return System().IsFullyVisible(window); }));
  const std::uint32_t exposedBefore = System().GetHealth().Exposures;

  // A window of the test's own over a corner; the queue is not read.
  const Box client = Client().ClientGeometry(*native);
  const Xid cover = Client().CreateWindow({client.x + 250, client.y + 150, 100, 100},
                                          Rgb::Hex(0x00FF00), /*overrideRedirect=*/true);
  EXPECT_TRUE(testx::WaitUntil([&] { return !System().IsFullyVisible(window); }))
      << "a covered window counts as fully visible";
  EXPECT_EQ(System().GetHealth().Exposures, exposedBefore) << "covering loses nothing yet";
  Client().DestroyWindow(cover);
  EXPECT_TRUE(testx::WaitUntil([&] { return System().IsFullyVisible(window); }));
  EXPECT_TRUE(testx::WaitUntil([&] { return System().GetHealth().Exposures > exposedBefore; }))
      << "the uncovered corner's exposure is not counted while queued";
  const std::uint32_t exposed = System().GetHealth().Exposures;
  EXPECT_EQ(System().GetHealth().Exposures, exposed) << "counted again when looked at again";

  // Looking did not take the uncovered part's exposure off the queue.
  EXPECT_TRUE(NextEvent<sys::ExposeEvent>([&](const sys::ExposeEvent& expose) {
    return expose.Window == window && expose.Area.Right == 300 && expose.Area.Bottom == 200;
  })) << "the exposure of what the cover hid is lost";
  EXPECT_EQ(System().GetHealth().Exposures, exposed) << "counted again when dispatched";

  System().ShowWindow(window, sys::ShowCmd::Minimize);
  EXPECT_TRUE(testx::WaitUntil([&] { return !System().IsFullyVisible(window); }))
      << "a minimized window counts as fully visible";
}

}  // namespace
}  // namespace kolmira_x11_test
