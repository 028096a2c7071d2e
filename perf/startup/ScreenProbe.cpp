/*
 * Finds a 600x400 window on an X display and tells from the screen's pixels whether its contents
 * are shown. FindWindow gives the window's place, Settle waits there until the picture stands
 * still and samples it into a signature, and Matches and AnyShown compare the screen with such a
 * signature. A signature holds root coordinates, so it fits only a window that appears at the same
 * place again. The methods share the connection that the constructor opens and the destructor
 * closes.
 */
#include "ScreenProbe.h"

#include <X11/Xutil.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace Startup {

namespace {

constexpr int kWidth = 600;
constexpr int kHeight = 400;
constexpr std::size_t kInkPerPart = 24;
constexpr std::size_t kFacePixels = 4;
constexpr unsigned long kFace = 0xF0F0F0;

struct Area {
  int X, Y, Width, Height;
  unsigned long Ink;
};

// In the client area: the prompt, the copyright line and the button.
constexpr Area kAreas[] = {
    {88, 40, 425, 64, 0xFFFFFF},
    {320, 344, 212, 16, 0xFF00FF},
    {216, 208, 153, 57, 0x000000},
};

// Goes by size and state alone, with no look at name or class; the width and height leave out the
// border.
bool IsClient(Display* display, Window window) {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(display, window, &attributes) != 0 &&
         attributes.map_state == IsViewable && attributes.c_class == InputOutput &&
         attributes.width == kWidth && attributes.height == kHeight;
}

// `count` entries of `from`, evenly spread.
template <class T>
std::vector<T> Spread(const std::vector<T>& from, std::size_t count) {
  if (from.size() <= count) return from;
  std::vector<T> out;
  // With 100 entries and a count of 24 this takes 0, 4, 8, 12, 16, 20, 25 and so on up to 95.
  for (std::size_t i = 0; i < count; ++i) out.push_back(from[i * from.size() / count]);
  return out;
}

}  // namespace

ScreenProbe::ScreenProbe(const std::string& display) {
  display_ = XOpenDisplay(display.c_str());
  if (display_ == nullptr) throw std::runtime_error("cannot open display " + display);
  root_ = DefaultRootWindow(display_);
}

ScreenProbe::~ScreenProbe() { XCloseDisplay(display_); }

std::optional<Point> ScreenProbe::FindWindow() {
  // A client is the root's child, or with a manager its frame's descendant.
  std::vector<Window> level{root_};
  for (int depth = 0; depth < 3 && !level.empty(); ++depth) {
    std::vector<Window> next;
    for (Window parent : level) {
      Window root = 0;
      Window up = 0;
      Window* children = nullptr;
      unsigned count = 0;
      if (XQueryTree(display_, parent, &root, &up, &children, &count) == 0) continue;
      for (unsigned i = 0; i < count; ++i) {
        // At depth 0 the root's children are only listed here and tested after the loop; deeper
        // windows are tested as they come, down to the third level.
        if (depth > 0 && IsClient(display_, children[i])) {
          int x = 0;
          int y = 0;
          Window child = 0;
          // A framed window's own position is relative to its frame, so its corner is translated
          // to root coordinates.
          XTranslateCoordinates(display_, children[i], root_, 0, 0, &x, &y, &child);
          XFree(children);
          return Point{x, y};
        }
        next.push_back(children[i]);
      }
      if (children != nullptr) XFree(children);
    }
    // The root's own children may be clients too (no manager).
    if (depth == 0) {
      for (Window w : next) {
        if (IsClient(display_, w)) {
          int x = 0;
          int y = 0;
          Window child = 0;
          XTranslateCoordinates(display_, w, root_, 0, 0, &x, &y, &child);
          return Point{x, y};
        }
      }
    }
    level = std::move(next);
  }
  return std::nullopt;
}

std::vector<unsigned long> ScreenProbe::Capture(int x, int y, int width, int height) {
  std::vector<unsigned long> pixels;
  XImage* image = XGetImage(display_, root_, x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (image == nullptr) return pixels;
  pixels.reserve(static_cast<std::size_t>(width) * height);
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      pixels.push_back(XGetPixel(image, column, row) & 0xFFFFFF);
    }
  }
  XDestroyImage(image);
  return pixels;
}

ScreenProbe::Signature ScreenProbe::Settle(Point origin, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::vector<unsigned long> last;
  int alike = 0;
  // Alike over 400 ms: nothing is still being painted.
  while (alike < 8) {
    if (std::chrono::steady_clock::now() > deadline) return {};
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::vector<unsigned long> now = Capture(origin.X, origin.Y, kWidth, kHeight);
    // Eight equal pairs in a row take nine captures, and one change or failed capture starts the
    // count again. The loop thus ends with a full picture in last, which the indexing below needs.
    alike = !now.empty() && now == last ? alike + 1 : 0;
    last = std::move(now);
  }
  Signature signature;
  for (const Area& area : kAreas) {
    Part part{origin.X + area.X, origin.Y + area.Y, area.Width, area.Height, {}};
    std::vector<Part::Pixel> ink;
    std::vector<Part::Pixel> face;
    for (int dy = 0; dy < area.Height; ++dy) {
      for (int dx = 0; dx < area.Width; ++dx) {
        const unsigned long value =
            last[static_cast<std::size_t>(area.Y + dy) * kWidth + area.X + dx];
        if (value == area.Ink) ink.push_back({dx, dy, value});
        // The middle row alone supplies samples of the button's face beside its caption; an area
        // without that colour simply adds none.
        if (value == kFace && dy == area.Height / 2) face.push_back({dx, dy, value});
      }
    }
    // Missing ink voids the whole signature, so each part of a returned one has at least one
    // pixel, as Matches needs for front().
    if (ink.empty()) return {};
    part.Pixels = Spread(ink, kInkPerPart);
    for (const Part::Pixel& pixel : Spread(face, kFacePixels)) part.Pixels.push_back(pixel);
    signature.push_back(std::move(part));
  }
  return signature;
}

bool ScreenProbe::Shows(const Part& part, bool all) {
  XImage* image = XGetImage(display_, root_, part.X, part.Y, static_cast<unsigned>(part.Width),
                            static_cast<unsigned>(part.Height), AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  bool any = false;
  bool every = true;
  for (const Part::Pixel& pixel : part.Pixels) {
    const bool shown = (XGetPixel(image, pixel.Dx, pixel.Dy) & 0xFFFFFF) == pixel.Value;
    any = any || shown;
    every = every && shown;
  }
  XDestroyImage(image);
  return all ? every : any;
}

bool ScreenProbe::Matches(const Signature& signature) {
  // One pixel of each part first, so that polling a window still being
  // painted costs the server three tiny images rather than whole areas.
  for (const Part& part : signature) {
    const Part::Pixel& first = part.Pixels.front();
    // The small part starts at the sampled pixel itself, so the offset within it is 0, 0. The
    // pixel is ink, since Settle puts ink before face.
    if (!Shows({part.X + first.Dx, part.Y + first.Dy, 1, 1, {{0, 0, first.Value}}}, true)) {
      return false;
    }
  }
  for (const Part& part : signature) {
    if (!Shows(part, true)) return false;
  }
  // An empty signature passes both loops, so the result of a failed Settle has to be turned down
  // here.
  return !signature.empty();
}

// Reads only the first area, the prompt, and one sampled pixel of it is enough.
bool ScreenProbe::AnyShown(const Signature& signature) {
  return !signature.empty() && Shows(signature.front(), false);
}

}  // namespace Startup
