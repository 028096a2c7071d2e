// Each family of the X libraries' headers, in both include forms and in
// spellings that hide the path, in a class-library file.
// clang-format off
#include <X11/Xlib.h>
#include "X11/Xlib.h"
#include <X11/Xft/Xft.h>
#include "X11/Xft/Xft.h"
#include <X11/xpm.h>
#include "X11/extensions/XTest.h"
#include <xcb/xcb.h>
#include "xcb/xcb.h"
#include <fontconfig/fontconfig.h>
#include "fontconfig/fontconfig.h"
#include <ft2build.h>
#include "freetype2/freetype/freetype.h"
#include <xkbcommon/xkbcommon-x11.h>
#include <GL/glx.h>
#include </usr/include/X11/Xutil.h>
#include "./X11//Xatom.h"
#  include_next <X11/Xlib.h>
#define KOLMIRA_XLIB <X11/Xlib.h>
#include KOLMIRA_XLIB

// Headers that only look alike.
#include <GL/gl.h>
#include <string>
// clang-format on
