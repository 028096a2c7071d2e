// Starting the program for a run test, the watch over its windows, and the
// checks of what a run leaves behind.
#include "RunFixture.h"

#include <poll.h>

#include <algorithm>
#include <cstdint>
#include <sstream>

// Xlib last: its macros would clash with gtest's names.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace kolmira_x11_test {

using namespace std::chrono_literals;

// gtest finds this operator through Corner's namespace, so failed comparisons print (40, 30)
// instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Corner& corner) {
  return out << "(" << corner.x << ", " << corner.y << ")";
}

// The list is built on the first call and lives as long as the process, so the reference stays
// valid. Each loop starts one step past the corner the previous one ended on, so no position
// repeats: 40 + 30 + 39 + 29 + 2 gives 140 moves.
const std::vector<Corner>& TourCorners() {
  static const std::vector<Corner> tour = [] {
    std::vector<Corner> t;
    for (int left = 1; left <= 40; ++left) t.push_back({left, 0});
    for (int top = 1; top <= 30; ++top) t.push_back({40, top});
    for (int left = 39; left >= 1; --left) t.push_back({left, 30});
    for (int top = 29; top >= 1; --top) t.push_back({1, top});
    t.push_back({1, 0});
    t.push_back({0, 0});
    return t;
  }();
  return tour;
}

// The four-iterator mismatch stops at the end of the shorter list, so a run that is cut short or
// goes on too long is caught as well. With only the first 139 moves seen, it reports that move 140
// of 139 went nowhere, not to (0, 0).
void ExpectTour(const std::vector<Corner>& moves) {
  const std::vector<Corner>& tour = TourCorners();
  const auto [seen, expected] = std::mismatch(moves.begin(), moves.end(), tour.begin(), tour.end());
  if (seen != moves.end() || expected != tour.end()) {
    std::ostringstream what;
    what << "move " << (seen - moves.begin()) + 1 << " of " << moves.size() << " went ";
    if (seen != moves.end())
      what << "to " << *seen;
    else
      what << "nowhere";
    what << ", not ";
    if (expected != tour.end())
      what << "to " << *expected;
    else
      what << "nowhere";
    ADD_FAILURE() << what.str() << " (the tour has " << tour.size() << " moves)";
  }
  // back() needs an element. An empty run has already failed above, since the tour is not empty.
  if (!moves.empty()) {
    EXPECT_EQ(moves.back(), (Corner{0, 0})) << "the tour does not end at home";
  }
}

std::string PressName(Press how) {
  switch (how) {
    case Press::Click:
      return "Click";
    case Press::Space:
      return "Space";
    case Press::Enter:
      return "Enter";
  }
  return "?";
}

// gtest takes only letters, digits and underscores in a parameter's name, hence no spaces here.
std::string ServerName(const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "Openbox" : "NoWindowManager";
}

void RunFixture::Launch(bool withWindowManager) {
  Launch(withWindowManager ? testx::Desktop::Openbox : testx::Desktop::NoManager);
}

// Asks the server on each call, while corner_ holds the last position the watch took in.
Corner RunFixture::FrameCorner() {
  const Box frame = X().VisibleFrame(main_);
  return {frame.x, frame.y};
}

// A failed ASSERT returns from Launch at once and leaves the later members unset. When SetUp calls
// it, gtest then skips the test body but still runs TearDown.
void RunFixture::Launch(testx::Desktop desktop) {
  server_ = std::make_unique<testx::XServer>(desktop);
  const bool placesItself = desktop == testx::Desktop::Weston;
  client_ = std::make_unique<testx::XClient>(server_->Display());
  digits_ = std::make_unique<DigitReader>(*client_, 64, kLabel1.width, kLabel1.height);
  program_ = std::make_unique<testx::Program>(server_->Display());

  const auto found = X().WaitForWindow({.wmClass = "kolmira"}, 10s);
  ASSERT_TRUE(found) << "no window; the program said: " << Kolmira().Stderr();
  main_ = *found;
  // The Start button is the shown child window in its place.
  ASSERT_TRUE(testx::WaitUntil([&] {
    // Subtracting the window's own origin makes the comparison with kButton hold wherever the
    // window stands at this moment.
    const Box client = X().ClientGeometry(main_);
    for (Xid child : X().Children(main_)) {
      const Box b = X().ClientGeometry(child);
      if (X().Viewable(child) &&
          Box{b.x - client.x, b.y - client.y, b.width, b.height} == kButton) {
        button_ = child;
        return true;
      }
    }
    return false;
  })) << "no child window where the Start button belongs";
  // 1 is NormalState in the ICCCM. The window manager sets that property, so without a manager
  // there is nothing to wait for.
  if (Managed()) {
    ASSERT_TRUE(testx::WaitUntil([&] { return X().WmState(main_) == 1; }));
  }
  // Read only after the wait above: until the manager has taken the window over, it may not be in
  // its frame yet.
  frame_ = X().Frame(main_);
  if (!placesItself) {
    ASSERT_TRUE(testx::WaitUntil([&] {
      return FrameCorner() == Corner{0, 0};
    })) << "the window is at "
        << FrameCorner();
    ASSERT_TRUE(testx::WaitUntil([&] { return X().HasFocus(main_); })) << "no keyboard focus";
  }
  // kwin_x11 may take the window off the screen once more after it has
  // focused it, and reading a window that is not viewable is an error: the
  // check and the read are made with the server grabbed, so that no manager
  // comes in between.
  ASSERT_TRUE(testx::WaitUntil([&] {
    XGrabServer(X().Raw());
    const bool painted = X().Viewable(main_) && Read(kLabel1).Count(kWhite) > 0;
    XUngrabServer(X().Raw());
    // The ungrab may still sit in Xlib's output buffer. Without this the server could stay grabbed
    // between two tries, and the program could not paint.
    X().Sync();
    return painted;
  })) << "Label1 was never painted";

  Display* dpy = X().Raw();
  // Events are selected before the starting corner is read, so a move in between is not lost. If
  // its event repeats the corner read below, Poll drops it.
  XSelectInput(dpy, frame_, StructureNotifyMask);
  if (frame_ != main_) XSelectInput(dpy, main_, StructureNotifyMask);
  XSelectInput(dpy, button_, StructureNotifyMask);
  X().Sync();
  const Box frame = X().OuterGeometry(main_);
  corner_ = FrameCorner();
  frameOffset_ = {corner_.x - frame.x, corner_.y - frame.y};
}

void RunFixture::MakeFullscreen() {
  // In the EWMH message 1 means add, the atom is the state to add, 0 means no second state, and
  // the last 1 marks the request as coming from an application.
  X().SendClientMessage(X().Root(), main_, "_NET_WM_STATE",
                        {1, static_cast<long>(X().InternAtom("_NET_WM_STATE_FULLSCREEN")), 0, 1});
  ASSERT_TRUE(testx::WaitUntil([&] {
    const auto states = X().Atoms(main_, "_NET_WM_STATE");
    return states &&
           std::find(states->begin(), states->end(), "_NET_WM_STATE_FULLSCREEN") != states->end();
  })) << "the manager did not make the window fullscreen";
  // The manager sets the state before it has taken the frame away, so the
  // corner read in between is the decorated frame's (openbox: (-1, -22)).
  // openbox keeps a window of fixed size at its size: fullscreen is done
  // when the window itself, undecorated, is at the screen's corner.
  ASSERT_TRUE(testx::WaitUntil([&] {
    const Box client = X().ClientGeometry(main_);
    return FrameCorner() == Corner{0, 0} && client.x == 0 && client.y == 0;
  })) << "the fullscreen window's frame is at "
      << FrameCorner() << ", the window at (" << X().ClientGeometry(main_).x << ", "
      << X().ClientGeometry(main_).y << ")";
  // Takes in the events of the change while the old offset still applies. Left in the queue, they
  // would be read with the new offset and could pass for moves of the next run.
  X().Sync();
  Poll();
  const Box frame = X().OuterGeometry(main_);
  corner_ = FrameCorner();
  frameOffset_ = {corner_.x - frame.x, corner_.y - frame.y};
}

// The program ends first and the server last, so nothing loses its display while in use. Standard
// error and the error count are read before their owners are destroyed. The null checks cover a
// Launch that stopped early.
void RunFixture::TearDown() {
  if (program_) {
    const std::string errors = program_->Stderr();
    EXPECT_EQ(errors.find("X protocol error"), std::string::npos) << errors;
    program_.reset();
  }
  digits_.reset();
  if (client_) {
    EXPECT_EQ(client_->ErrorCount(), 0) << "the test's own requests failed";
  }
  client_.reset();
  server_.reset();
}

void RunFixture::PressStart(Press how) {
  switch (how) {
    case Press::Click: {
      // The centre is taken from where the button is now. With the client area at (0, 0), the
      // click lands at 216 + 76 = 292 and 208 + 28 = 236.
      const Box button = X().ClientGeometry(button_);
      X().Click(button.x + button.width / 2, button.y + button.height / 2);
      break;
    }
    // TapKey names no window, so both keys count on the keyboard focus, which Launch waits for
    // except under weston.
    case Press::Space:
      X().TapKey(XK_space);
      break;
    case Press::Enter:
      X().TapKey(XK_Return);
      break;
  }
}

void RunFixture::Poll() {
  Display* dpy = X().Raw();
  // XNextEvent blocks on an empty queue, so it is called only while XPending reports an event.
  while (XPending(dpy) > 0) {
    XEvent event;
    XNextEvent(dpy, &event);
    const Window about = event.xany.window;
    switch (event.type) {
      case ConfigureNotify: {
        // Only the top level's own event gives root coordinates.
        if (about != frame_ || event.xconfigure.event != frame_) break;
        // The event places frame_, and the offset turns that into the visible corner. If frame_
        // stood at (-5, -5) with the visible corner at (0, 0), the offset is (5, 5), and an event
        // at (-4, -5) logs (1, 0).
        const Corner at{event.xconfigure.x + frameOffset_.x, event.xconfigure.y + frameOffset_.y};
        // A resize or restack also sends ConfigureNotify. Logging an unchanged corner would put a
        // false move into the run that ExpectTour compares.
        if (at == corner_) break;
        corner_ = at;
        log_.push_back({Sight::Moved, at});
        break;
      }
      case UnmapNotify:
        if (about == button_) log_.push_back({Sight::ButtonHidden, {}});
        if (about == main_) log_.push_back({Sight::WindowGone, {}});
        break;
      case MapNotify:
        if (about == button_) log_.push_back({Sight::ButtonShown, {}});
        break;
      case DestroyNotify:
        // Destroying a mapped window sends an unmap first, so one closing can log WindowGone
        // twice. Test the count for more than zero, as NextRun does, not for exactly one.
        if (about == main_) log_.push_back({Sight::WindowGone, {}});
        break;
      default:
        break;
    }
  }
}

// The condition is tested before the time, so it gets one check even with a zero timeout, and
// events that arrived during the last sleep still count.
bool RunFixture::WatchUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    Poll();
    if (done()) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left <= 0ms) return false;
    // Wakes as soon as an event arrives; the cap re-checks conditions that
    // no event announces, such as the program's exit.
    pollfd connection{ConnectionNumber(X().Raw()), POLLIN, 0};
    // The result does not matter, as the loop polls again either way. Events that `done` itself
    // pulled into Xlib's queue do not wake this call; the 50 ms cap bounds that delay too.
    poll(&connection, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 50)));
  }
}

// log_ is only ever appended to, so earlier marks and indices stay valid.
std::vector<Corner> RunFixture::MovesSince(std::size_t mark) const {
  std::vector<Corner> moves;
  for (std::size_t i = mark; i < log_.size(); ++i) {
    if (log_[i].what == Sight::Moved) moves.push_back(log_[i].at);
  }
  return moves;
}

// `mark` must not lie past the end of the log, or the start iterator is invalid.
int RunFixture::CountSince(std::size_t mark, Sight what) const {
  return static_cast<int>(std::count_if(log_.begin() + static_cast<std::ptrdiff_t>(mark),
                                        log_.end(),
                                        [&](const Sighting& s) { return s.what == what; }));
}

int RunFixture::VisitsSince(std::size_t mark, Corner corner) const {
  const auto moves = MovesSince(mark);
  return static_cast<int>(std::count(moves.begin(), moves.end(), corner));
}

// Looks for the first hiding of the button and the first showing after it; a showing before any
// hiding is passed over. For Moved, ButtonHidden, Moved, ButtonShown it gives mark + 1 and mark +
// 3. Use the two indices only when it returns true.
bool RunFixture::RunEnded(std::size_t mark, std::size_t& hidden, std::size_t& shown) const {
  bool started = false;
  for (std::size_t i = mark; i < log_.size(); ++i) {
    if (!started && log_[i].what == Sight::ButtonHidden) {
      started = true;
      hidden = i;
    } else if (started && log_[i].what == Sight::ButtonShown) {
      shown = i;
      return true;
    }
  }
  return false;
}

std::optional<std::vector<Corner>> RunFixture::NextRun(std::size_t& mark) {
  std::size_t hidden = 0, shown = 0;
  WatchUntil(
      [&] { return RunEnded(mark, hidden, shown) || CountSince(mark, Sight::WindowGone) > 0; },
      kRunWait);
  // The wait ends on a finished run, a vanished window or the timeout, so the log is asked again.
  // A run that finished counts even if the window went away right after it. On failure `mark`
  // stays where it was.
  if (!RunEnded(mark, hidden, shown)) return std::nullopt;
  std::vector<Corner> moves;
  for (std::size_t i = hidden; i < shown; ++i) {
    if (log_[i].what == Sight::Moved) moves.push_back(log_[i].at);
  }
  // Sightings already logged after this run are kept for the next call.
  mark = shown + 1;
  return moves;
}

std::optional<std::string> RunFixture::WaitForScore() {
  std::optional<std::string> score;
  testx::WaitUntil(
      [&] {
        score = ShownScore();
        return score && Read(kLabel3).Count(kFuchsia) > 0 && Read(kLabel4).Count(kFuchsia) > 0 &&
               Read(kLabel5).Count(kFuchsia) > 0;
      },
      10s);
  if (!score) Read(kLabel1).WritePpm(::testing::TempDir() + "label1.ppm");
  return score;
}

// The wait for the score comes first, so that the checks below read a repainted window. They are
// EXPECTs, so one failure does not hide the others.
void RunFixture::ExpectRestored() {
  EXPECT_TRUE(WaitForScore()) << "Label1 shows no score; see label1.ppm in "
                              << ::testing::TempDir();
  EXPECT_TRUE(testx::WaitUntil([&] { return X().HasFocus(main_); })) << "the window lost the focus";
  EXPECT_TRUE(X().Viewable(button_));
  const Box client = X().ClientGeometry(main_);
  const Box button = X().ClientGeometry(button_);
  EXPECT_EQ((Box{button.x - client.x, button.y - client.y, button.width, button.height}), kButton);
  EXPECT_EQ(FrameCorner(), (Corner{0, 0}));

  EXPECT_TRUE(Read(kArrow).All(kBlack)) << "the arrow is back";
  for (const Box& label : {kLabel3, kLabel4, kLabel5}) {
    EXPECT_GT(Read(label).Count(kFuchsia), 0) << "label at " << label << " not repainted";
  }
  // Each label was nudged a pixel and back (Label3 to the left, the others
  // to the right): the column it held only in between shows the background.
  const Box uncovered[] = {
      {303, 312, 1, 16}, {522, 312, 1, 16}, {532, 344, 1, 16}, {513, 40, 1, 64}};
  // Each column lies just outside its label: 304 - 1 = 303 for Label3, 440 + 82 = 522 for Label4,
  // 320 + 212 = 532 for Label5 and 88 + 425 = 513 for Label1.
  for (const Box& column : uncovered) {
    EXPECT_TRUE(Read(column).All(kBlack)) << "column " << column;
  }
}

void ExpectPlausibleScore(const std::optional<std::string>& digits) {
  ASSERT_TRUE(digits.has_value()) << "no score to read";
  ASSERT_FALSE(digits->empty());
  // The highest score, 91700000, has eight digits. The limit also keeps std::stol within a 32-bit
  // long.
  ASSERT_LE(digits->size(), 8u) << *digits;
  EXPECT_TRUE(std::all_of(digits->begin(), digits->end(), [](char c) {
    return c >= '0' && c <= '9';
  })) << *digits;
  EXPECT_NE(digits->front(), '0') << *digits;
  // 91700000 / elapsed milliseconds: 1 ms scores 91700000, 100 s scores 917.
  const long score = std::stol(*digits);
  EXPECT_GE(score, 917) << *digits;
  EXPECT_LE(score, 91700000) << *digits;
}

}  // namespace kolmira_x11_test
