// Pressing the Start button: which input presses it, which does not, and
// how the window is closed.
#include <gtest/gtest.h>

#include "TestApp.h"

namespace {

using testing_support::TTestApp;

// Feeds key, pointer, focus and close events to the running application and checks whether the
// Start button clicks or the loop ends. The fixture puts a counter in place of the button's click
// handler, so no benchmark runs, and ClicksAfter() queues the events, lets the loop settle and
// reads the counter. Keys go to the main window, pointer events to the button's own.
sys::KeyEvent KeyOf(sys::WindowId window, bool press, sys::Key key, std::uint8_t mods = 0) {
  return {window, press, key, mods};
}

sys::PointerEvent Pointer(sys::WindowId window, sys::PointerAction action, int x, int y,
                          int button = 1) {
  return {window, action, {x, y}, button, 0};
}

class StartButton : public testing::Test {
 protected:
  void SetUp() override {
    App.Start();
    Unit1::Test->Button1->OnClick = [this](kcl::TObject* sender) {
      EXPECT_EQ(sender, Unit1::Test->Button1);
      ++Clicks;
    };
    App.RunUntilIdle();
  }
  // Returns the running total since Clicks was last zeroed, not the clicks of this call alone.
  int ClicksAfter(const std::vector<sys::Event>& events) {
    for (const sys::Event& event : events) App.Fake.PushEvent(event);
    App.RunUntilIdle();
    return Clicks;
  }

  TTestApp App;
  int Clicks = 0;
};

TEST_F(StartButton, IsPressedBySpaceEnterOrAClickAndByNothingElse) {
  const sys::WindowId form = App.MainWindow();
  const sys::WindowId button = App.ButtonWindow();
  using sys::Key;
  using sys::PointerAction;
  // The cases share one application, so each inherits what the one before left behind: the first
  // leaves Space down, and the second must still give one click, not two. The button is 153 wide,
  // so x = 200 lies outside it.
  const struct {
    const char* Name;
    std::vector<sys::Event> Events;
    int Clicks;
  } cases[] = {
      {"Space pressed only", {KeyOf(form, true, Key::Space)}, 0},
      {"Space pressed and released",
       {KeyOf(form, true, Key::Space), KeyOf(form, false, Key::Space)},
       1},
      {"Space released alone", {KeyOf(form, false, Key::Space)}, 0},
      {"Enter", {KeyOf(form, true, Key::Return)}, 1},
      {"Shift+Enter", {KeyOf(form, true, Key::Return, sys::ModShift)}, 0},
      {"Ctrl+Enter", {KeyOf(form, true, Key::Return, sys::ModControl)}, 0},
      {"Alt+Enter", {KeyOf(form, true, Key::Return, sys::ModAlt)}, 0},
      {"Escape", {KeyOf(form, true, Key::Escape), KeyOf(form, false, Key::Escape)}, 0},
      {"Tab", {KeyOf(form, true, Key::Tab)}, 0},
      {"click",
       {Pointer(button, PointerAction::Press, 10, 10),
        Pointer(button, PointerAction::Release, 10, 10)},
       1},
      {"press inside, release outside",
       {Pointer(button, PointerAction::Press, 10, 10),
        Pointer(button, PointerAction::Motion, 200, 10),
        Pointer(button, PointerAction::Release, 200, 10)},
       0},
      {"secondary button",
       {Pointer(button, PointerAction::Press, 10, 10, 3),
        Pointer(button, PointerAction::Release, 10, 10, 3)},
       0},
  };
  for (const auto& c : cases) {
    Clicks = 0;
    EXPECT_EQ(ClicksAfter(c.Events), c.Clicks) << c.Name;
  }
}

TEST_F(StartButton, KeepsTheFocusAndTheKeysWhileItIsZeroWide) {
  // A run shrinks the button in the same way, so losing the focus here would leave the keys
  // without a target.
  Unit1::Test->Button1->SetWidth(0);
  EXPECT_EQ(Unit1::Test->ActiveControl, Unit1::Test->Button1);
  EXPECT_FALSE(App.App->PaintPending()) << "a hidden button does not paint";
  EXPECT_EQ(ClicksAfter({KeyOf(App.MainWindow(), true, sys::Key::Return)}), 1);
}

TEST_F(StartButton, IsDrawnAsTheDefaultButtonOnlyWhileTheWindowIsActive) {
  EXPECT_TRUE(Unit1::Test->Button1->Focused());
  // SetUp() leaves the window active; from there the button follows the window's focus events both
  // ways.
  ClicksAfter({sys::FocusEvent{App.MainWindow(), false}});
  EXPECT_FALSE(Unit1::Test->Button1->Focused());
  ClicksAfter({sys::FocusEvent{App.MainWindow(), true}});
  EXPECT_TRUE(Unit1::Test->Button1->Focused());
}

TEST_F(StartButton, ACloseRequestEndsTheLoop) {
  ClicksAfter({sys::CloseEvent{App.MainWindow()}});
  EXPECT_TRUE(App.App->Terminated());
}

TEST_F(StartButton, AltF4EndsTheLoopWithoutAWindowManager) {
  // F4 without Alt has to come first as the counter-check, since the second press ends the loop.
  ClicksAfter({KeyOf(App.MainWindow(), true, sys::Key::F4)});
  EXPECT_FALSE(App.App->Terminated());
  ClicksAfter({KeyOf(App.MainWindow(), true, sys::Key::F4, sys::ModAlt)});
  EXPECT_TRUE(App.App->Terminated());
}

}  // namespace
