// The timed interval's waits (src/system/x11/ServerWait.h) on a real
// server: the round trip must leave Xlib as XSync does (errors of earlier
// requests handled, events queued in order, sequence numbers right), and
// the input wait must return when input comes or its time is up.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "harness/XServer.h"
#include "system/x11/ServerWait.h"

namespace kolmira_x11_test {
namespace {

std::vector<unsigned long> g_errorSerials;

int RecordError(Display*, XErrorEvent* error) {
  g_errorSerials.push_back(error->serial);
  return 0;
}

class ServerWaitTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = std::make_unique<testx::XServer>(false); }
  static void TearDownTestSuite() { server_.reset(); }
  void SetUp() override {
    display_ = XOpenDisplay(server_->Display().c_str());
    ASSERT_NE(display_, nullptr);
    previous_ = XSetErrorHandler(RecordError);
    g_errorSerials.clear();
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 20, 20, 0, 0, 0);
    XSelectInput(display_, window_, StructureNotifyMask);
  }
  void TearDown() override {
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
    XSetErrorHandler(previous_);
  }
  // A request that fails with BadWindow; returns its serial.
  unsigned long FailingRequest() {
    const unsigned long serial = NextRequest(display_);
    XMoveWindow(display_, 0x3fffffff, 1, 1);
    return serial;
  }

  static inline std::unique_ptr<testx::XServer> server_;
  Display* display_ = nullptr;
  XErrorHandler previous_ = nullptr;
  Window window_ = 0;
};

TEST_F(ServerWaitTest, ARoundTripLeavesXlibAsXSyncDoes) {
  // Twice: the second time Xlib's queue already holds the first move's
  // event, which must not keep the round trip from reading on.
  for (int x : {5, 6}) {
    SCOPED_TRACE("move to x = " + std::to_string(x));
    const unsigned long failing = FailingRequest();
    XMoveWindow(display_, window_, x, 0);
    const unsigned long afterMove = NextRequest(display_);
    sys::x11::RoundTrip(display_);
    ASSERT_FALSE(g_errorSerials.empty()) << "the earlier request's error was not handled";
    EXPECT_EQ(g_errorSerials.back(), failing);
    EXPECT_EQ(NextRequest(display_), afterMove + 1) << "one request, and Xlib counted it";
    EXPECT_GE(LastKnownRequestProcessed(display_), afterMove - 1);
  }
  EXPECT_EQ(g_errorSerials.size(), 2u);
  // The two moves' events, queued in order.
  XEvent event;
  for (int x : {5, 6}) {
    ASSERT_TRUE(XCheckTypedWindowEvent(display_, window_, ConfigureNotify, &event));
    EXPECT_EQ(event.xconfigure.x, x);
  }
  // Xlib's own round trip still agrees on the numbering.
  XSync(display_, False);
  EXPECT_EQ(LastKnownRequestProcessed(display_), NextRequest(display_) - 1);
}

TEST_F(ServerWaitTest, AnInputWaitEndsWhenInputComesOrItsTimeIsUp) {
  using Clock = std::chrono::steady_clock;
  XSync(display_, False);
  auto start = Clock::now();
  sys::x11::InputWait(display_).Next(30);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(30)) << "nothing came";

  XMoveWindow(display_, window_, 7, 0);
  XFlush(display_);
  start = Clock::now();
  // Xlib's flush also reads what has come in, so on a loaded machine the
  // answer may be queued already; the wait is for one still on its way,
  // as WaitForEvents checks the queue before it waits.
  if (XEventsQueued(display_, QueuedAlready) == 0) sys::x11::InputWait(display_).Next(5000);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(4)) << "the event's arrival ends it";
  XEvent event;
  EXPECT_TRUE(XCheckTypedWindowEvent(display_, window_, ConfigureNotify, &event));
}

}  // namespace
}  // namespace kolmira_x11_test
