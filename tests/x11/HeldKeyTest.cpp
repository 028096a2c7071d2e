// A key held down on the focused Start button is one press: Space clicks
// once when it goes up, Enter once when it goes down, however long the
// server's auto-repeat goes on in between.
#include "RunFixture.h"
#include "system/x11/HeldKeys.h"

// Xlib last: its macros would clash with gtest's names.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace kolmira_x11_test {
namespace {

using namespace std::chrono_literals;

// The repeats the server sends before the test lets go: at the server's
// default rate (a 660 ms delay, then 25 a second) about two seconds.
constexpr int kRepeats = 35;

// A second connection that counts the key presses the server delivers to
// the program's window. Key events go to every client that selects them on
// the window, and this one keeps plain auto-repeat, so each repeat counts.
class KeyCounter {
 public:
  KeyCounter(const char* display, Xid window) : dpy_(XOpenDisplay(display)) {
    if (dpy_ == nullptr) return;
    XSelectInput(dpy_, window, KeyPressMask);
    XSync(dpy_, False);
  }
  ~KeyCounter() {
    if (dpy_ != nullptr) XCloseDisplay(dpy_);
  }
  KeyCounter(const KeyCounter&) = delete;
  KeyCounter& operator=(const KeyCounter&) = delete;

  bool Open() const { return dpy_ != nullptr; }
  int Presses() {
    while (XPending(dpy_) > 0) {
      XEvent event;
      XNextEvent(dpy_, &event);
      if (event.type == KeyPress) ++presses_;
    }
    return presses_;
  }

 private:
  Display* dpy_;
  int presses_ = 0;
};

class HeldKeyTest : public RunFixture, public ::testing::WithParamInterface<Press> {
 protected:
  void SetUp() override {
    Launch(false);
    XKeyboardControl control{};
    control.auto_repeat_mode = AutoRepeatModeOn;  // what `xset r on` sets
    XChangeKeyboardControl(X().Raw(), KBAutoRepeatMode, &control);
    X().Sync();
  }
};

TEST_P(HeldKeyTest, AKeyHeldDownStartsExactlyOneRun) {
  const unsigned long keysym = GetParam() == Press::Space ? XK_space : XK_Return;
  KeyCounter counter(DisplayString(X().Raw()), Main());
  ASSERT_TRUE(counter.Open());
  std::size_t mark = Mark();
  X().Key(keysym, true);
  const bool repeated = testx::WaitUntil([&] { return counter.Presses() > kRepeats; }, 20s);
  X().Key(keysym, false);
  ASSERT_TRUE(repeated) << "the server sent " << counter.Presses() - 1
                        << " repeats: is auto-repeat off?";

  const auto run = NextRun(mark);
  ASSERT_TRUE(run) << "the held key started no run; the program said: " << Kolmira().Stderr();
  ExpectTour(*run);
  // The repeats queued behind the first run would start the next one as
  // soon as it ended; this waits well past that.
  WatchUntil([&] { return CountSince(mark, Sight::ButtonHidden) > 0; }, 2s);
  EXPECT_EQ(CountSince(mark, Sight::ButtonHidden), 0)
      << "a second run started after " << counter.Presses()
      << " presses reached the window; the program said: " << Kolmira().Stderr();
  ExpectRestored();
}

INSTANTIATE_TEST_SUITE_P(Run, HeldKeyTest, ::testing::Values(Press::Space, Press::Enter),
                         [](const auto& info) { return PressName(info.param); });

// Where the server has no detectable auto-repeat, each repeat is a release
// and a press at the same time; the backend pairs them. What HeldKeys lets
// through, for the sequences either kind of server sends.
struct KeyStep {
  enum Kind { Down, Up, RepeatUp, FocusLost } kind;  // Xlib owns the event names
  unsigned keycode = 0;
  bool passes = true;  // reaches the class library
};

struct KeySequence {
  const char* name;
  std::vector<KeyStep> steps;
};

void PrintTo(const KeySequence& sequence, std::ostream* out) { *out << sequence.name; }

constexpr unsigned kSpace = 65;
constexpr unsigned kReturn = 36;

class HeldKeysTest : public ::testing::TestWithParam<KeySequence> {};

TEST_P(HeldKeysTest, PassesOnlyRealPressesAndReleases) {
  sys::x11::HeldKeys keys;
  int index = 0;
  for (const KeyStep& step : GetParam().steps) {
    ++index;
    bool passed = true;
    switch (step.kind) {
      case KeyStep::Down:
        passed = keys.Press(step.keycode);
        break;
      case KeyStep::Up:
      case KeyStep::RepeatUp:
        passed = keys.Release(step.keycode, step.kind == KeyStep::RepeatUp);
        break;
      case KeyStep::FocusLost:
        keys.Clear();
        break;
    }
    EXPECT_EQ(passed, step.passes) << "step " << index;
  }
}

INSTANTIATE_TEST_SUITE_P(Sequences, HeldKeysTest,
                         ::testing::Values(
                             // Plain auto-repeat: the pairs between the first press and the
                             // last release are all dropped.
                             KeySequence{"PlainRepeat",
                                         {{KeyStep::Down, kSpace},
                                          {KeyStep::RepeatUp, kSpace, false},
                                          {KeyStep::Down, kSpace, false},
                                          {KeyStep::RepeatUp, kSpace, false},
                                          {KeyStep::Down, kSpace, false},
                                          {KeyStep::Up, kSpace}}},
                             // Detectable auto-repeat: presses only, then the release.
                             KeySequence{"DetectableRepeat",
                                         {{KeyStep::Down, kReturn},
                                          {KeyStep::Down, kReturn, false},
                                          {KeyStep::Down, kReturn, false},
                                          {KeyStep::Up, kReturn},
                                          {KeyStep::Down, kReturn}}},
                             // A press of another key while one is held is a press; a release
                             // that a later press of another key happens to follow is a release.
                             KeySequence{"TwoKeys",
                                         {{KeyStep::Down, kSpace},
                                          {KeyStep::Down, kReturn},
                                          {KeyStep::Up, kReturn},
                                          {KeyStep::Down, kSpace, false},
                                          {KeyStep::Up, kSpace}}},
                             // A release that looks paired but whose key is not down (its press
                             // went to another client) passes.
                             KeySequence{"ReleaseOfAKeyNotDown", {{KeyStep::RepeatUp, kSpace}}},
                             // The focus left with the key down: the release went elsewhere, so
                             // the next press is a new one.
                             KeySequence{"FocusLostWhileDown",
                                         {{KeyStep::Down, kSpace},
                                          {KeyStep::FocusLost},
                                          {KeyStep::Down, kSpace},
                                          {KeyStep::Up, kSpace}}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kolmira_x11_test
