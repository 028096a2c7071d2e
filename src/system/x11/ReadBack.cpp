// Reading a window's client area back from the server, for a harness that
// checks what was drawn. XGetImage returns the window's own pixels with
// those of its mapped children; where another window covers it and it has
// no backing store, the pixels are undefined, so the caller reads only a
// fully visible window. The request fails (BadMatch) for a window that is
// not viewable: trapped, and answered with an empty picture.
#include "system/x11/Backend.h"  // first: before Xlib defines None

namespace sys::x11 {

ClientPixels Backend::ReadClientArea(WindowId id) {
  WindowRecord& window = TopLevel(id);
  ClientPixels result;
  if (window.Lost || window.Client.Width <= 0 || window.Client.Height <= 0) return result;
  XImage* image = nullptr;
  {
    ErrorTrap trap(X());
    image = XGetImage(X(), window.Xid, 0, 0, static_cast<unsigned>(window.Client.Width),
                      static_cast<unsigned>(window.Client.Height), AllPlanes, ZPixmap);
    if (trap.Finish() != 0 && image != nullptr) {
      XDestroyImage(image);
      image = nullptr;
    }
  }
  if (image == nullptr) return result;
  result.Area = window.Client;
  result.RedBits = display_.RedBits();
  result.GreenBits = display_.GreenBits();
  result.BlueBits = display_.BlueBits();
  result.Pixels.reserve(static_cast<std::size_t>(image->width) * image->height);
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) {
      result.Pixels.push_back(display_.ColourOf(XGetPixel(image, x, y)));
    }
  }
  XDestroyImage(image);
  return result;
}

}  // namespace sys::x11
