// The backend's account of what went wrong on its connection: every X
// protocol error counted for GetHealth, one line printed for the first.
// A request that fails may be repeated thousands of times a second;
// printing each would bury the one line that matters.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "OpenBackend.h"
#include "harness/XServer.h"

namespace {

// A backend with one child window to send failing requests about.
struct TConnection {
  explicit TConnection(const std::string& display)
      : system(kolmira_x11_test::OpenBackend(display)) {
    sys::TopWindowParams params;
    params.Owner = system->CreateAppWindow("health");
    params.ClientSize = {200, 100};
    child = system->CreateChildWindow(system->CreateTopWindow(params), {0, 0, 20, 10}, 0xFFFFFF);
  }
  // A window's width travels in 16 bits: 65536 arrives as 0, which the
  // server refuses with BadValue, about a window that is still there.
  void FailRequests(int count) {
    for (int i = 0; i < count; ++i) system->MoveChildWindow(child, {0, 0, 65536, 10});
  }

  std::unique_ptr<sys::ProbedSystem> system;
  sys::WindowId child{};
};

TEST(X11HealthTest, EveryProtocolErrorIsCountedPerConnectionAndTheFirstAloneIsPrinted) {
  testx::XServer server(false);
  TConnection first(server.Display());
  TConnection second(server.Display());
  (void)first.system->GetTickCount();
  EXPECT_EQ(first.system->GetHealth().ProtocolErrors, 0U);

  testing::internal::CaptureStderr();
  first.FailRequests(1000);
  second.FailRequests(3);
  (void)first.system->GetTickCount();  // a round trip each: every error is in
  (void)second.system->GetTickCount();
  const std::string printed = testing::internal::GetCapturedStderr();

  EXPECT_EQ(first.system->GetHealth().ProtocolErrors, 1000U);
  EXPECT_EQ(second.system->GetHealth().ProtocolErrors, 3U);
  EXPECT_FALSE(first.system->GetHealth().WindowLost);
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 2) << "one line per connection\n"
                                                                 << printed;
  const std::string line = "X protocol error on display \"" + server.Display() + "\": BadValue";
  const std::size_t at = printed.find(line);
  EXPECT_NE(at, std::string::npos) << printed;
  EXPECT_NE(printed.find(line, at + 1), std::string::npos) << printed;
}

}  // namespace
