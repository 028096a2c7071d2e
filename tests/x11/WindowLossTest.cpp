// A window destroyed by another client: `kolmira` ends with 0 and says
// nothing, idle or mid-run, whether the window is destroyed (xdotool
// windowclose) or its connection killed (xdotool windowkill), or its Start
// button or its group leader is destroyed. The backend itself only
// reports the loss, from the event or from the error of a request that
// named the window: once as an event, in its health record, and it sends
// nothing more for the window.
#include <chrono>
#include <memory>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "OpenBackend.h"
#include "RunFixture.h"
#include "system/x11/X11System.h"

// Xlib last: its macros would clash with gtest's and the system layer's names.
#include <X11/Xlib.h>

namespace kolmira_x11_test {
namespace {

using namespace std::chrono_literals;

enum class Loss { Destroyed, Killed };
enum class When { Idle, MidRun };

void PrintTo(Loss loss, std::ostream* out) {
  *out << (loss == Loss::Destroyed ? "destroyed" : "killed");
}
void PrintTo(When when, std::ostream* out) { *out << (when == When::Idle ? "idle" : "mid-run"); }
enum class Part { Button, Leader };
void PrintTo(Part part, std::ostream* out) { *out << (part == Part::Button ? "button" : "leader"); }

class ProgramLossTest : public RunFixture,
                        public ::testing::WithParamInterface<std::tuple<Loss, When>> {
 protected:
  void SetUp() override { Launch(testx::Desktop::Openbox); }
};

TEST_P(ProgramLossTest, EndsWithZeroAndSaysNothing) {
  const auto [loss, when] = GetParam();
  if (when == When::MidRun) {
    std::size_t mark = Mark();
    PressStart(Press::Enter);
    ASSERT_TRUE(WatchUntil([&] { return CountSince(mark, Sight::ButtonHidden) > 0; }, 10s))
        << "no run started";
  }
  if (loss == Loss::Destroyed) {
    X().DestroyWindow(Main());
  } else {
    XKillClient(X().Raw(), Main());
    X().Sync();
  }
  const auto status = Kolmira().WaitExit(10s);
  ASSERT_TRUE(status) << "the program lives on without its window";
  EXPECT_EQ(*status, 0);
  EXPECT_EQ(Kolmira().Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Ending, ProgramLossTest,
                         ::testing::Combine(::testing::Values(Loss::Destroyed, Loss::Killed),
                                            ::testing::Values(When::Idle, When::MidRun)),
                         [](const ::testing::TestParamInfo<std::tuple<Loss, When>>& info) {
                           return std::string(std::get<0>(info.param) == Loss::Destroyed
                                                  ? "Destroyed"
                                                  : "Killed") +
                                  (std::get<1>(info.param) == When::Idle ? "Idle" : "MidRun");
                         });

// The Start button and the application's group leader are the window's
// too: another client destroying either ends the program as the window's
// loss does, noticed while idle as well as mid-run.
class PartLossTest : public RunFixture,
                     public ::testing::WithParamInterface<std::tuple<Part, When>> {
 protected:
  void SetUp() override { Launch(testx::Desktop::Openbox); }
};

TEST_P(PartLossTest, EndsWithZeroAndSaysNothing) {
  const auto [part, when] = GetParam();
  const auto hints = X().Hints(Main());
  ASSERT_TRUE(hints && hints->windowGroup) << "no group leader";
  const Xid target = part == Part::Button ? Button() : *hints->windowGroup;
  ASSERT_NE(target, Main());
  if (when == When::MidRun) {
    std::size_t mark = Mark();
    PressStart(Press::Enter);
    ASSERT_TRUE(WatchUntil([&] { return CountSince(mark, Sight::ButtonHidden) > 0; }, 10s))
        << "no run started";
  }
  X().DestroyWindow(target);
  // Mid-run the program ends once the run is over: no request of the run
  // names the leader, so its loss waits for the event loop while the run
  // draws on, for seconds on a loaded machine.
  const auto status = Kolmira().WaitExit(when == When::MidRun ? kRunWait + 10s : 10s);
  ASSERT_TRUE(status) << "the program lives on without its "
                      << (part == Part::Button ? "button" : "group leader");
  EXPECT_EQ(*status, 0);
  EXPECT_EQ(Kolmira().Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Ending, PartLossTest,
                         ::testing::Combine(::testing::Values(Part::Button, Part::Leader),
                                            ::testing::Values(When::Idle, When::MidRun)),
                         [](const ::testing::TestParamInfo<std::tuple<Part, When>>& info) {
                           return std::string(std::get<0>(info.param) == Part::Button ? "Button"
                                                                                      : "Leader") +
                                  (std::get<1>(info.param) == When::Idle ? "Idle" : "MidRun");
                         });

// The backend alone, with a client of the test's own to destroy its windows.
class BackendLossFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = std::make_unique<testx::XServer>(false); }
  static void TearDownTestSuite() { server_.reset(); }
  void SetUp() override {
    errorsBefore_ = sys::x11::X11ProtocolErrorCount();
    system_ = OpenBackend(server_->Display());
    client_ = std::make_unique<testx::XClient>(server_->Display());
  }
  void TearDown() override {
    system_.reset();
    EXPECT_EQ(sys::x11::X11ProtocolErrorCount(), errorsBefore_) << "errors were reported";
    client_.reset();
  }
  static inline std::unique_ptr<testx::XServer> server_;
  std::unique_ptr<sys::ProbedSystem> system_;
  std::unique_ptr<testx::XClient> client_;
  int errorsBefore_ = 0;
};

// Where the backend learns of the loss: in the event queue, or in the
// error of a request that named the window (drawing) or what the server
// freed with it (text, through the picture Xft made on the window).
enum class Seen { FromTheEvent, FromADrawingError, FromATextError };

class BackendLossTest : public BackendLossFixture, public ::testing::WithParamInterface<Seen> {};

TEST_P(BackendLossTest, RecordsTheLossAndNamesTheWindowNoMore) {
  sys::ProbedSystem& system = *system_;
  sys::TopWindowParams params;
  params.Owner = system.CreateAppWindow("lost app");
  params.Caption = "lost";
  params.Position = {10, 10};
  params.ClientSize = {200, 100};
  const sys::WindowId window = system.CreateTopWindow(params);
  const sys::WindowId child = system.CreateChildWindow(window, {10, 10, 50, 30}, 0x808080);
  system.ShowWindow(child, sys::ShowCmd::Normal);
  system.ShowWindow(window, sys::ShowCmd::Normal);
  const auto native = client_->WaitForWindow({.title = "lost"});
  ASSERT_TRUE(native);
  const sys::DcId dc = system.GetDC(window);
  const sys::FontId font = system.CreateFont({.Family = "DejaVu Sans", .Height = -12});
  system.TextOut(dc, font, 0xFFFFFF, {2, 2}, "before");
  system.GetTickCount();

  // Every WindowLostEvent the backend delivers, and the window it names.
  std::vector<sys::WindowId> reported;
  auto drain = [&] {
    sys::Event event;
    while (system.PeekEvent(event)) {
      if (const auto* lost = std::get_if<sys::WindowLostEvent>(&event)) {
        reported.push_back(lost->Window);
      }
    }
  };
  drain();
  client_->DestroyWindow(*native);
  switch (GetParam()) {
    case Seen::FromTheEvent:
      EXPECT_TRUE(testx::WaitUntil([&] {
        drain();
        return system.GetHealth().WindowLost;
      }));
      break;
    case Seen::FromADrawingError:
      system.Rectangle(dc, 0, 0, 20, 20);
      system.GetTickCount();
      EXPECT_TRUE(system.GetHealth().WindowLost);
      break;
    case Seen::FromATextError:
      system.TextOut(dc, font, 0xFFFFFF, {2, 2}, "after");
      system.GetTickCount();
      EXPECT_TRUE(system.GetHealth().WindowLost);
      break;
  }
  EXPECT_FALSE(system.IsFullyVisible(window));
  // Reported once, naming the top-level window, however many of its
  // windows' DestroyNotify and errors come in (the child's among them).
  client_->Sync();
  EXPECT_TRUE(testx::WaitUntil([&] {
    drain();
    return !reported.empty();
  }));
  system.GetTickCount();
  drain();
  EXPECT_EQ(reported, std::vector<sys::WindowId>{window});
  // None of these may reach the server or report an error.
  system.SetWindowPos(window, {20, 20});
  system.ShowWindow(window, sys::ShowCmd::Minimize);
  system.SetWindowText(window, "still lost");
  system.MoveChildWindow(child, {0, 0, 10, 10});
  system.ReleaseDC(window, dc);
  system.DestroyWindow(window);
  system.DeleteFont(font);
  system.GetTickCount();
}

INSTANTIATE_TEST_SUITE_P(Loss, BackendLossTest,
                         ::testing::Values(Seen::FromTheEvent, Seen::FromADrawingError,
                                           Seen::FromATextError),
                         [](const ::testing::TestParamInfo<Seen>& info) {
                           switch (info.param) {
                             case Seen::FromTheEvent:
                               return "FromTheEvent";
                             case Seen::FromADrawingError:
                               return "FromADrawingError";
                             case Seen::FromATextError:
                               break;
                           }
                           return "FromATextError";
                         });

}  // namespace
}  // namespace kolmira_x11_test
