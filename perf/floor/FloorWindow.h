// The floor's window: a 600x400 black top-level window at the screen's
// top-left corner with a grey child where the Start button is, made with
// raw Xlib and the same hints as kolmira's (NorthWest gravity, USPosition,
// a fixed size, the same Motif decorations), and moved the way the X11
// backend moves a window: without a window manager XMoveWindow and a round
// trip; with one XMoveWindow and a wait for the manager's ConfigureNotify
// that puts the frame where it was asked. Its waits are FloorWait's.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <string>

#include "FloorWait.h"

namespace Floor {

// The plain colours the workload uses, 0x00BBGGRR as kolmira writes them.
inline constexpr std::uint32_t kBlack = 0x000000;
inline constexpr std::uint32_t kWhite = 0xFFFFFF;
inline constexpr std::uint32_t kRed = 0x0000FF;
inline constexpr std::uint32_t kGreen = 0x008000;
inline constexpr std::uint32_t kBlue = 0xFF0000;
inline constexpr std::uint32_t kYellow = 0x00FFFF;
inline constexpr std::uint32_t kAqua = 0xFFFF00;
inline constexpr std::uint32_t kButtonFace = 0xF0F0F0;

// Where the Start button is, in the client area.
inline constexpr int kButtonLeft = 216;
inline constexpr int kButtonTop = 208;
inline constexpr int kButtonWidth = 153;
inline constexpr int kButtonHeight = 57;

class FloorWindow {
 public:
  explicit FloorWindow(WaitPolicy wait = {});
  ~FloorWindow();
  FloorWindow(const FloorWindow&) = delete;
  FloorWindow& operator=(const FloorWindow&) = delete;

  // Connects to $DISPLAY, creates and maps the window and waits until it
  // is shown (managed and framed under a window manager) and its first
  // exposure has been painted. False, with Error() set, if any of it fails.
  bool Open();
  [[nodiscard]] const std::string& Error() const { return error_; }

  [[nodiscard]] Display* X() const { return display_; }
  [[nodiscard]] Window Client() const { return window_; }
  [[nodiscard]] bool Managed() const { return managed_; }
  // The TrueColor pixel of a 0x00BBGGRR colour.
  [[nodiscard]] unsigned long Pixel(std::uint32_t colour) const;

  // Puts the outer top-left corner at (x, y) and returns once it is there
  // (or the manager had 250 ms and did not confirm it).
  void MoveTo(int x, int y);
  // Waits until the server has carried out every request sent so far.
  void RoundTrip();
  // Hides the button child, and shows it again at its full size.
  void HideButton();
  void ShowButton();
  // Drops every queued event: the floor paints nothing between runs.
  void DropEvents();
  // Moves the manager did not confirm in time, over the whole session.
  [[nodiscard]] int UnconfirmedMoves() const { return unconfirmed_; }

 private:
  bool DetectWindowManager();
  void SetHints();
  bool WaitShown();
  bool ReadFrameExtents();

  WaitPolicy wait_;
  Display* display_ = nullptr;
  Window root_ = 0;
  Window window_ = 0;
  Window button_ = 0;
  Visual* visual_ = nullptr;
  Atom frameExtents_ = 0;
  bool managed_ = false;
  int frameLeft_ = 0;
  int frameTop_ = 0;
  int unconfirmed_ = 0;
  std::string error_;
};

// Microseconds and milliseconds on CLOCK_MONOTONIC, the clocks kolmira-bench
// and the backend's tick read.
std::int64_t NowUs();
std::int64_t NowMs();

}  // namespace Floor
