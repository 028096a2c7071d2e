// Owners of fontconfig's and Xft's objects, each freed by its own call: a
// pattern by FcPatternDestroy, a font by XftFontClose on the connection it
// was opened on (which must outlive it).
#pragma once

// clang-format off
#include "system/x11/X11Display.h"  // first: before Xlib defines None
// clang-format on

#include <X11/Xft/Xft.h>

#include <memory>

namespace sys::x11 {

struct PatternDestroy {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using OwnedPattern = std::unique_ptr<FcPattern, PatternDestroy>;

struct FontClose {
  Display* Connection = nullptr;
  void operator()(XftFont* font) const { XftFontClose(Connection, font); }
};
using OwnedFont = std::unique_ptr<XftFont, FontClose>;

}  // namespace sys::x11
