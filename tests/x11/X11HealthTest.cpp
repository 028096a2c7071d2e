// The backend's account of what went wrong on its connection: every X
// protocol error counted for GetHealth, one line printed for the first.
// Requests on a window another client destroyed fail one by one; printing
// each made hundreds of thousands of lines a second.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "harness/XClient.h"
#include "harness/XServer.h"
#include "system/x11/X11System.h"

namespace {

TEST(X11HealthTest, EveryProtocolErrorIsCountedAndTheFirstAloneIsPrinted) {
  testx::XServer server(false);
  auto system = sys::x11::OpenX11System(server.Display().c_str());
  testx::XClient client(server.Display());
  sys::TopWindowParams params;
  params.Owner = system->CreateAppWindow("health");
  params.Caption = "health";
  params.ClientSize = {200, 100};
  const sys::WindowId window = system->CreateTopWindow(params);
  const sys::WindowId child = system->CreateChildWindow(window, {0, 0, 20, 10}, 0xFFFFFF);
  system->ShowWindow(child, sys::ShowCmd::Normal);
  system->ShowWindow(window, sys::ShowCmd::Normal);
  const auto native = client.WaitForWindow({.title = "health"});
  ASSERT_TRUE(native.has_value());
  const auto children = client.Children(*native);
  ASSERT_EQ(children.size(), 1U);
  EXPECT_EQ(system->GetHealth().ProtocolErrors, 0U);

  client.DestroyWindow(children[0]);
  constexpr int kRequests = 1000;
  testing::internal::CaptureStderr();
  for (int i = 0; i < kRequests; ++i) system->MoveChildWindow(child, {i % 50, 0, i % 50 + 20, 10});
  (void)system->GetTickCount();  // a round trip: every error is in
  const std::string printed = testing::internal::GetCapturedStderr();

  EXPECT_EQ(system->GetHealth().ProtocolErrors, static_cast<std::uint32_t>(kRequests));
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
  EXPECT_NE(printed.find("X protocol error on display \"" + server.Display() + "\": BadWindow"),
            std::string::npos)
      << printed;
  system.reset();
}

}  // namespace
