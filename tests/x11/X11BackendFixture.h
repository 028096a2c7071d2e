// What the X11 backend's tests share: a private server per test suite, a
// fresh backend per test, a client of the test's own to look at the server
// with, and a check that the test caused no X protocol error.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "OpenBackend.h"
#include "harness/XClient.h"
#include "harness/XServer.h"
#include "system/x11/X11System.h"

namespace kolmira_x11_test {

using testx::Box;
using testx::Rgb;
using testx::Xid;

// A backend on a server shared by the suite; `Wm` says whether openbox
// manages that server.
template <bool Wm>
class BackendTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = std::make_unique<testx::XServer>(Wm); }
  static void TearDownTestSuite() { server_.reset(); }

  void SetUp() override {
    errorsBefore_ = sys::x11::X11ProtocolErrorCount();
    system_ = OpenBackend(server_->Display());
    client_ = std::make_unique<testx::XClient>(server_->Display());
  }
  void TearDown() override {
    system_.reset();
    EXPECT_EQ(sys::x11::X11ProtocolErrorCount(), errorsBefore_) << "the backend caused X errors";
    EXPECT_EQ(client_->ErrorCount(), 0);
    client_.reset();
  }

  sys::ProbedSystem& System() { return *system_; }
  testx::XClient& Client() { return *client_; }
  const std::string& DisplayName() const { return server_->Display(); }

  // A shown main window owned by a fresh application window, found on the
  // server by its unique title.
  struct Shown {
    sys::WindowId App{};
    sys::WindowId Window{};
    Xid Native = 0;
  };
  Shown ShowMainWindow(const std::string& title, sys::Point at, sys::Size client,
                       sys::Color background = 0xFFFFFF) {
    Shown shown;
    shown.App = System().CreateAppWindow(title);
    sys::TopWindowParams params;
    params.Owner = shown.App;
    params.Caption = title;
    params.Position = at;
    params.ClientSize = client;
    params.Background = background;
    shown.Window = System().CreateTopWindow(params);
    System().ShowWindow(shown.Window, sys::ShowCmd::Normal);
    const auto found = Client().WaitForWindow({.title = title});
    EXPECT_TRUE(found.has_value()) << "window \"" << title << "\" never became viewable";
    shown.Native = found.value_or(0);
    return shown;
  }

  // Takes events off the backend's queue until one of type T passes `match`
  // (bounded); the others are dropped.
  template <typename T, typename Match>
  std::optional<T> NextEvent(Match match) {
    std::optional<T> found;
    testx::WaitUntil([&] {
      sys::Event event;
      while (!found && System().PeekEvent(event)) {
        if (const T* candidate = std::get_if<T>(&event);
            candidate != nullptr && match(*candidate)) {
          found = *candidate;
        }
      }
      return found.has_value();
    });
    return found;
  }

 private:
  static inline std::unique_ptr<testx::XServer> server_;
  std::unique_ptr<sys::ProbedSystem> system_;
  std::unique_ptr<testx::XClient> client_;
  int errorsBefore_ = 0;
};

}  // namespace kolmira_x11_test
