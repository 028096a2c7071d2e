// Reading a window's client area back from the server, for a harness that
// checks what was drawn. XGetImage returns the window's own pixels with
// those of its mapped children; where another window covers it and it has
// no backing store, the pixels are undefined, so the caller reads only a
// fully visible window. The request fails (BadMatch) for a window that is
// not viewable: trapped, and answered with an empty picture.
#include <cstring>

#include "system/x11/Backend.h"  // first: before Xlib defines None

namespace sys::x11 {

namespace {

// A pixel of row `y`: read straight from the image's bytes where they are
// 16 or 32 bits in this machine's byte order (what Xvfb and Xorg hand a
// local client), through XGetPixel otherwise.
unsigned long PixelAt(XImage* image, const char* row, int x, int y, bool direct) {
  if (direct && image->bits_per_pixel == 32) {
    std::uint32_t value = 0;
    std::memcpy(&value, row + static_cast<std::ptrdiff_t>(x) * 4, sizeof value);
    return value;
  }
  if (direct && image->bits_per_pixel == 16) {
    std::uint16_t value = 0;
    std::memcpy(&value, row + static_cast<std::ptrdiff_t>(x) * 2, sizeof value);
    return value;
  }
  return XGetPixel(image, x, y);
}

bool NativeByteOrder(const XImage* image) {
  const std::uint16_t probe = 1;
  unsigned char first = 0;
  std::memcpy(&first, &probe, 1);
  return image->byte_order == (first == 1 ? LSBFirst : MSBFirst);
}

}  // namespace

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
  const bool direct = NativeByteOrder(image);
  // The drawing has few colours: each is converted once per run of it.
  unsigned long last = 0;
  Color lastColour = display_.ColourOf(0);
  for (int y = 0; y < image->height; ++y) {
    const char* row = image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line;
    for (int x = 0; x < image->width; ++x) {
      const unsigned long pixel = PixelAt(image, row, x, y, direct);
      if (pixel != last) {
        last = pixel;
        lastColour = display_.ColourOf(pixel);
      }
      result.Pixels.push_back(lastColour);
    }
  }
  XDestroyImage(image);
  return result;
}

}  // namespace sys::x11
