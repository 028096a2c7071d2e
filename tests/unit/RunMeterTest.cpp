// kolmira-bench's meter on the recording fake, behind a backend whose
// window manager refuses every move, whose window is covered and whose
// ellipses all fail: the run's checks hold what went wrong while it ran,
// and the visibility is asked at the start tick, with no round trip first.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/runner/RunMeter.h"
#include "app/runner/Validity.h"
#include "kcl/TApplication.h"
#include "system/record/RecordingSystem.h"
#include "system/record/ScriptedProbe.h"
#include "ui/ProgramResources.h"
#include "ui/Unit1.h"

namespace {

using Strings = std::vector<std::string>;

// The program's window, shown and painted, on `application`.
void ShowTestForm(kcl::TApplication& application, sys::record::RecordingSystem& fake) {
  application.CreateForm(Unit1::Test);
  Unit1::Test->Show();
  while (fake.PendingEvents() > 0 || application.PaintPending()) application.HandleMessage();
}

class TTroubledBackend : public sys::ForwardingSystem, public sys::record::ScriptedProbe {
 public:
  using ForwardingSystem::ForwardingSystem;

  void SetWindowPos(sys::WindowId window, sys::Point outer) override {
    ++Health.MovesNotCarriedOut;
    ForwardingSystem::SetWindowPos(window, outer);
  }
  void Ellipse(sys::DcId dc, int x1, int y1, int x2, int y2) override {
    ++Health.ProtocolErrors;
    ForwardingSystem::Ellipse(dc, x1, y1, x2, y2);
  }
  std::uint32_t GetTickCount() override {
    ++Ticks;
    return ForwardingSystem::GetTickCount();
  }
  bool IsFullyVisible(sys::WindowId window) override {
    Asked.emplace_back(window, Ticks);
    return false;
  }

  int Ticks = 0;
  std::vector<std::pair<sys::WindowId, int>> Asked;  // the window, the tick reads before
};

TEST(RunMeter, ARunsChecksHoldWhatWentWrongWhileItRan) {
  sys::record::RecordingSystem fake;
  TTroubledBackend backend(fake);
  Runner::TRunMeter meter(backend, backend);
  {
    kcl::TApplication application(meter, EmbeddedResources());
    ShowTestForm(application, fake);
    backend.Health = {.ProtocolErrors = 5, .MovesNotCarriedOut = 2};
    backend.Ticks = 0;

    const Runner::TRunRecord record = meter.MeasureOneRun(*Unit1::Test);

    EXPECT_EQ(record.Checks.MovesNotCarriedOut, 140U) << "the tour's moves";
    EXPECT_EQ(record.Checks.ProtocolErrors, 1520U) << "the ellipses";
    EXPECT_FALSE(record.Checks.FullyVisibleAtStart);
    EXPECT_FALSE(record.Checks.WindowLost);
    ASSERT_EQ(backend.Asked.size(), 1U);
    EXPECT_EQ(backend.Asked[0].first, Unit1::Test->Handle());
    EXPECT_EQ(backend.Asked[0].second, 1) << "asked right after the start tick";
  }
}

// A manager that starts in the middle of a run's drawing, as seen through
// the health record; its name is asked of the display.
class TChangingDesktop : public sys::ForwardingSystem, public sys::record::ScriptedProbe {
 public:
  using ForwardingSystem::ForwardingSystem;

  void Ellipse(sys::DcId dc, int x1, int y1, int x2, int y2) override {
    if (StartInRun && Manager.empty()) {
      Manager = "Openbox";
      ++Health.WindowManagerChanges;
    }
    if (ReplaceInRun) {
      // The old manager gives the window back, the new one (of the same
      // name) frames it: two changes, and the name is what it was.
      ReplaceInRun = false;
      Health.WindowManagerChanges += 2;
    }
    ForwardingSystem::Ellipse(dc, x1, y1, x2, y2);
  }
  sys::DisplayInfo GetDisplayInfo() override {
    ++Asked;
    sys::DisplayInfo info;
    info.WindowManager = Manager;
    return info;
  }

  bool StartInRun = false;
  bool ReplaceInRun = false;  // once, in the next run
  std::string Manager;
  int Asked = 0;
};

// The change counts against the run it happened in, and one between two
// runs against the next; the name is asked only when something changed.
TEST(RunMeter, AWindowManagerChangeMarksTheRunItHappenedIn) {
  sys::record::RecordingSystem fake;
  TChangingDesktop backend(fake);
  Runner::TRunMeter meter(backend, backend);
  {
    kcl::TApplication application(meter, EmbeddedResources());
    ShowTestForm(application, fake);

    EXPECT_FALSE(meter.MeasureOneRun(*Unit1::Test).Checks.WindowManagerChanged);
    backend.StartInRun = true;
    const Runner::TRunChecks during = meter.MeasureOneRun(*Unit1::Test).Checks;
    EXPECT_TRUE(during.WindowManagerChanged);
    EXPECT_EQ(during.WindowManagerBefore, "");
    EXPECT_EQ(during.WindowManagerAfter, "Openbox");
    EXPECT_FALSE(meter.MeasureOneRun(*Unit1::Test).Checks.WindowManagerChanged);

    backend.StartInRun = false;
    backend.Manager = "";  // it quit between two runs
    ++backend.Health.WindowManagerChanges;
    const Runner::TRunChecks after = meter.MeasureOneRun(*Unit1::Test).Checks;
    EXPECT_TRUE(after.WindowManagerChanged);
    EXPECT_EQ(after.WindowManagerBefore, "Openbox");
    EXPECT_EQ(after.WindowManagerAfter, "");
    EXPECT_EQ(backend.Asked, 3) << "once at the start, once per change";
  }
}

// openbox --replace in the middle of a series: the run it fell in
// measured another desktop, so the series is not valid, though the manager
// has the same name after as before.
TEST(RunMeter, AManagerReplacedUnderTheSameNameLeavesTheSeriesNotValid) {
  sys::record::RecordingSystem fake;
  TChangingDesktop backend(fake);
  backend.Manager = "Openbox";
  Runner::TRunMeter meter(backend, backend);
  {
    kcl::TApplication application(meter, EmbeddedResources());
    ShowTestForm(application, fake);
    Model::TSeries series;
    for (int run = 1; run <= 3; ++run) {
      backend.ReplaceInRun = run == 2;
      series.Runs.push_back(meter.MeasureOneRun(*Unit1::Test));
    }
    Runner::Judge(series);

    EXPECT_EQ(series.Runs[0].InvalidReasons, Strings{});
    EXPECT_EQ(
        series.Runs[1].InvalidReasons,
        Strings{"the window manager (Openbox) took over or gave up the window during the run"});
    EXPECT_EQ(series.Runs[2].InvalidReasons, Strings{});
    EXPECT_EQ(series.InvalidReasons,
              Strings{"the window manager (Openbox) took over or gave up the window during run 2"});
  }
}

}  // namespace
