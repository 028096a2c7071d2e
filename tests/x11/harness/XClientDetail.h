// Shared by the XClient sources; includes Xlib, so never from test code.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testx::detail {

struct RawProperty {
  Atom type;
  int format;
  std::string bytes;                 // format 8
  std::vector<std::uint32_t> items;  // format 16 or 32
};

// The whole property if it exists and (unless `type` is 0) has that type.
std::optional<RawProperty> ReadProperty(Display* dpy, Window window, Atom name, Atom type);

}  // namespace testx::detail
