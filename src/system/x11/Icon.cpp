// Icons from XPM text: the ARGB image for _NET_WM_ICON, which current
// managers and task bars read, and a pixmap with a mask for WM_HINTS, which
// older managers read.
#include <strings.h>

#include <string>

#include "system/x11/Backend.h"

namespace sys::x11 {

namespace {

// The colour an XPM colour entry gives a colour display, falling back to
// the keys for lesser displays when an image has no colour key.
const char* ColourKey(const XpmColor& colour) {
  for (const char* key : {colour.c_color, colour.g_color, colour.g4_color, colour.m_color}) {
    if (key != nullptr) return key;
  }
  return nullptr;
}

}  // namespace

IconId Backend::LoadIcon(std::string_view name, std::string_view xpm) {
  const std::string resource(name);
  std::string buffer(xpm);  // libXpm wants a NUL-terminated, writable text
  XpmImage image{};
  const int status = XpmCreateXpmImageFromBuffer(buffer.data(), &image, nullptr);
  if (status < XpmSuccess) {
    throw SystemError("icon \"" + resource +
                      "\" is not a readable XPM image: " + XpmGetErrorString(status));
  }
  std::vector<long> palette(image.ncolors);
  std::string badColour;
  for (unsigned i = 0; i < image.ncolors; ++i) {
    const char* key = ColourKey(image.colorTable[i]);
    XColor parsed{};
    if (key == nullptr || strcasecmp(key, "None") == 0) {
      palette[i] = 0;  // transparent: alpha 0
    } else if (XParseColor(X(), display_.ScreenColormap(), key, &parsed) != 0) {
      palette[i] = static_cast<long>(0xFF000000ul | (parsed.red >> 8) << 16 |
                                     (parsed.green >> 8) << 8 | parsed.blue >> 8);
    } else if (badColour.empty()) {
      badColour = key;
    }
  }
  IconRecord icon;
  // CARDINAL/32 {width, height, pixels}; Xlib takes format-32 data as longs.
  icon.NetWmIcon.reserve(2 + static_cast<std::size_t>(image.width) * image.height);
  icon.NetWmIcon.push_back(image.width);
  icon.NetWmIcon.push_back(image.height);
  for (std::size_t i = 0; i < static_cast<std::size_t>(image.width) * image.height; ++i) {
    const unsigned index = image.data[i];
    icon.NetWmIcon.push_back(index < image.ncolors ? palette[index] : 0);
  }
  XpmFreeXpmImage(&image);
  if (!badColour.empty()) {
    throw SystemError("icon \"" + resource + "\" names an unknown colour \"" + badColour + "\"");
  }
  const int pixmapStatus = XpmCreatePixmapFromBuffer(X(), display_.Root(), buffer.data(),
                                                     &icon.Image, &icon.Mask, nullptr);
  if (pixmapStatus < XpmSuccess) {
    throw SystemError("icon \"" + resource +
                      "\" cannot be made into a pixmap: " + XpmGetErrorString(pixmapStatus));
  }
  return icons_.Add(std::move(icon));
}

void Backend::DestroyIcon(IconId id) {
  IconRecord& icon = icons_.Get(id, "DestroyIcon: unknown icon handle");
  // Windows keep their _NET_WM_ICON (the server holds a copy) but must not
  // name freed pixmaps in WM_HINTS.
  windows_.ForEach([&](WindowId, WindowRecord& window) {
    if (window.Icon != id) return;
    window.Icon = IconId{};
    ApplyWmHints(window);
  });
  if (icon.Image != 0) XFreePixmap(X(), icon.Image);
  if (icon.Mask != 0) XFreePixmap(X(), icon.Mask);
  icons_.Remove(id);
}

void Backend::SetWindowIcon(WindowId id, IconId icon) {
  WindowRecord& window = WindowOf(id);
  if (icon != IconId{}) icons_.Get(icon, "SetWindowIcon: unknown icon handle");
  window.Icon = icon;
  ApplyIconProperty(window);
  ApplyWmHints(window);
}

void Backend::ApplyIconProperty(const WindowRecord& window) {
  if (IconRecord* icon = icons_.Find(window.Icon)) {
    display_.SetProperty32(window.Xid, A().NetWmIcon, XA_CARDINAL, icon->NetWmIcon);
  } else {
    XDeleteProperty(X(), window.Xid, A().NetWmIcon);
  }
}

}  // namespace sys::x11
