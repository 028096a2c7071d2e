// Geometry, pixels and the test's own windows.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <sstream>
#include <stdexcept>

#include "XClient.h"

namespace testx {
namespace {

// One channel of a pixel, scaled to 8 bits, whatever the visual's layout.
std::uint8_t Channel(unsigned long pixel, unsigned long mask) {
  // Without this return the loop below would never find a set bit.
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  const unsigned long max = mask >> shift;
  // Adding max / 2 rounds to nearest instead of down. With mask 0xF800, shift is 11 and max 31, so
  // a field of 16 gives (4080 + 15) / 31 = 132, and 31 gives 255.
  return static_cast<std::uint8_t>((((pixel & mask) >> shift) * 255 + max / 2) / max);
}

PixelGrid ToGrid(Display* dpy, XImage* image, int width, int height) {
  Visual* visual = DefaultVisual(dpy, DefaultScreen(dpy));
  // Masks missing from the image are taken from the default visual, as a zero mask would turn that
  // channel black.
  const unsigned long red = image->red_mask != 0 ? image->red_mask : visual->red_mask;
  const unsigned long green = image->green_mask != 0 ? image->green_mask : visual->green_mask;
  const unsigned long blue = image->blue_mask != 0 ? image->blue_mask : visual->blue_mask;
  PixelGrid grid(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      grid.At(x, y) = {Channel(p, red), Channel(p, green), Channel(p, blue)};
    }
  }
  return grid;
}

PixelGrid Read(Display* dpy, Window drawable, const Box& box) {
  // Must come before the casts to unsigned below, where a negative size would become a huge one.
  if (box.width <= 0 || box.height <= 0) return {};
  XImage* image = XGetImage(dpy, drawable, box.x, box.y, static_cast<unsigned>(box.width),
                            static_cast<unsigned>(box.height), AllPlanes, ZPixmap);
  // Protocol errors are not fatal on this connection, so a bad window or a box out of range shows
  // up here as null.
  if (image == nullptr) {
    std::ostringstream what;
    what << "XGetImage failed for " << box << " of window 0x" << std::hex << drawable;
    throw std::runtime_error(what.str());
  }
  auto grid = ToGrid(dpy, image, box.width, box.height);
  XDestroyImage(image);
  return grid;
}

}  // namespace

Box XClient::ClientGeometry(Xid window) const {
  XWindowAttributes a;
  // A window that has gone gives an all-zero box, not an exception.
  if (XGetWindowAttributes(dpy_, window, &a) == 0) return {};
  int x = 0, y = 0;
  Window child = 0;
  // The attributes' x and y are relative to the parent, which is the frame once a manager has
  // reparented the window, so the inside's origin is translated to the root instead.
  XTranslateCoordinates(dpy_, window, Root(), 0, 0, &x, &y, &child);
  return {x, y, a.width, a.height};
}

Box XClient::OuterGeometry(Xid window) const {
  XWindowAttributes a;
  if (XGetWindowAttributes(dpy_, Frame(window), &a) == 0) return {};
  // A root child's x and y are its border's outer corner.
  return {a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width};
}

Box XClient::VisibleFrame(Xid window) const {
  const std::optional<FrameExtents> extents = FrameExtentsOf(window);
  if (!extents || Frame(window) == window) return OuterGeometry(window);
  const Box client = ClientGeometry(window);
  // A client at 105,130 of 300x200 with extents left 5, right 5, top 25, bottom 5 gives 100,105
  // and 310x230.
  return {client.x - extents->left, client.y - extents->top,
          client.width + extents->left + extents->right,
          client.height + extents->top + extents->bottom};
}

PixelGrid XClient::ReadScreen(const Box& box) const { return Read(dpy_, Root(), box); }

PixelGrid XClient::ReadWindow(Xid window, const Box& box) const { return Read(dpy_, window, box); }

// The box is where the window asks to be (USPosition, so a window manager
// keeps it); a window manager puts its frame's corner there.
Xid XClient::CreateWindow(const Box& box, const Rgb& background, bool overrideRedirect) const {
  XColor colour{};
  // X colours have 16 bits per channel; multiplying by 257 repeats the byte, so 255 becomes 65535
  // and 128 becomes 0x8080.
  colour.red = static_cast<unsigned short>(background.r * 257);
  colour.green = static_cast<unsigned short>(background.g * 257);
  colour.blue = static_cast<unsigned short>(background.b * 257);
  // Fills in colour.pixel, so it has to run before the background is set from it.
  XAllocColor(dpy_, DefaultColormap(dpy_, DefaultScreen(dpy_)), &colour);
  XSetWindowAttributes attributes{};
  attributes.background_pixel = colour.pixel;
  attributes.override_redirect = overrideRedirect ? True : False;
  const Window w = XCreateWindow(dpy_, Root(), box.x, box.y, static_cast<unsigned>(box.width),
                                 static_cast<unsigned>(box.height), 0, CopyFromParent, InputOutput,
                                 CopyFromParent, CWBackPixel | CWOverrideRedirect, &attributes);
  XSizeHints hints{};
  hints.flags = USPosition | USSize;
  hints.x = box.x;
  hints.y = box.y;
  hints.width = box.width;
  hints.height = box.height;
  // The hints and the class are set before the map, because a window manager reads them when it
  // takes on the window.
  XSetWMNormalHints(dpy_, w, &hints);
  char name[] = "testx";
  char cls[] = "Testx";
  XClassHint classHint{name, cls};
  XSetClassHint(dpy_, w, &classHint);
  XMapWindow(dpy_, w);
  XSync(dpy_, False);
  // With a window manager the map is its to carry out.
  if (!WaitUntil([&] { return Viewable(w); })) {
    throw std::runtime_error("XClient: the test window was never mapped");
  }
  return w;
}

void XClient::DestroyWindow(Xid window) const {
  XDestroyWindow(dpy_, window);
  XSync(dpy_, False);
}

}  // namespace testx
