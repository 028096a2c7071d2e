// The X11 backend may include the X libraries in either form.
// clang-format off
#include <X11/Xlib.h>
#include "X11/Xft/Xft.h"
#include <fontconfig/fontconfig.h>
#include "xcb/xcb.h"
// clang-format on
