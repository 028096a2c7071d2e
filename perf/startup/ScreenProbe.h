// What the start-up driver reads from the server: where the program's
// window is, and whether a few of its pixels show the finished picture.
//
// A signature is taken from a window that has settled: in the prompt
// (Label1), the copyright line (Label5, the last label painted) and the
// button, a few dozen pixels that have the ink colour exactly (white,
// fuchsia, black) and a few of the button's face. A window matches once all
// of them are there. Only the finished picture has them all: the button's
// face is there as soon as it is mapped, the texts only once drawn.
#pragma once

#include <X11/Xlib.h>

#include <optional>
#include <string>
#include <vector>

namespace Startup {

struct Point {
  int X = 0;
  int Y = 0;
};

class ScreenProbe {
 public:
  // Connects to `display`; throws std::runtime_error if it cannot.
  explicit ScreenProbe(const std::string& display);
  ~ScreenProbe();
  ScreenProbe(const ScreenProbe&) = delete;
  ScreenProbe& operator=(const ScreenProbe&) = delete;

  // The root position of a shown 600x400 client window (framed or not).
  std::optional<Point> FindWindow();

  struct Part {
    int X, Y, Width, Height;  // on the root window
    struct Pixel {
      int Dx, Dy;
      unsigned long Value;
    };
    std::vector<Pixel> Pixels;
  };
  using Signature = std::vector<Part>;

  // Waits (at most `timeoutMs`) for the window at `origin` to stop
  // changing and takes its signature; empty if it never settled or has no
  // ink where the texts should be.
  Signature Settle(Point origin, int timeoutMs);
  // One look: whether every pixel of the signature is on the screen.
  bool Matches(const Signature& signature);
  // Whether any of the prompt's pixels is still shown (the last window has
  // not gone yet).
  bool AnyShown(const Signature& signature);

 private:
  std::vector<unsigned long> Capture(int x, int y, int width, int height);
  // Whether all (or any) of the part's pixels are on the screen.
  bool Shows(const Part& part, bool all);

  Display* display_ = nullptr;
  Window root_ = 0;
};

}  // namespace Startup
