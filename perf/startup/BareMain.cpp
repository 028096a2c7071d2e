// kolmira-bare: the least a program can do to show what kolmira shows at
// start-up, for the start-up driver to compare against: raw Xlib and Xft,
// a black 600x400 window at the screen's top-left corner with kolmira's
// hints, its texts in the same fonts (asked of fontconfig the way the X11
// backend asks) at the same places, and a plain grey rectangle with the
// caption where the Start button is. Ends when the window is closed
// (WM_DELETE_WINDOW) or on SIGTERM.
#include <X11/Xatom.h>
#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

// The design's families and their stand-ins, as the backend lists them.
const char* const kFamilies[] = {"ＭＳ Ｐゴシック", "MS PGothic", "Ume P Gothic",
                                 "梅Pゴシック",     "IPAPGothic", "IPA Pゴシック"};

struct Text {
  const char* Utf8;
  int Left, Top, Width;  // the label's box; Width > 0: centred in it
  int Pixels;
  bool Bold;
  unsigned long Rgb;
};

constexpr unsigned long kWhite = 0xFFFFFF;
constexpr unsigned long kFuchsia = 0xFF00FF;
constexpr unsigned long kBlack = 0x000000;
constexpr unsigned long kFace = 0xF0F0F0;
constexpr int kButtonLeft = 216, kButtonTop = 208, kButtonWidth = 153, kButtonHeight = 57;

const Text kTexts[] = {
    {"押すべし", 88, 40, 425, 64, false, kWhite},
    {"↓", 256, 128, 0, 64, false, kWhite},
    {"Kolmira", 304, 312, 0, 16, false, kFuchsia},
    {"Version 1.00", 440, 312, 0, 16, false, kFuchsia},
    {"© 2026 Kolmira team", 320, 344, 0, 16, true, kFuchsia},
};
const char* const kCaption = "スタート";
constexpr int kCaptionPixels = 37;

// Adds the families in order of preference and lets Xft fill in the configured defaults before
// matching. The request pattern is freed here; the match goes over to the opened font. Returns
// null if nothing matches or opens.
XftFont* OpenFont(Display* display, int pixels, bool bold) {
  FcPattern* pattern = FcPatternCreate();
  for (const char* family : kFamilies) {
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  }
  FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
  FcPatternAddString(pattern, FC_FAMILYLANG, reinterpret_cast<const FcChar8*>("en"));
  FcPatternAddDouble(pattern, FC_PIXEL_SIZE, pixels);
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcResult result = FcResultNoMatch;
  FcPattern* match = XftFontMatch(display, DefaultScreen(display), pattern, &result);
  FcPatternDestroy(pattern);
  return match != nullptr ? XftFontOpenPattern(display, match) : nullptr;
}

// The screen is TrueColor with 8 bits a channel, as on Xvfb and every
// desktop this is measured on.
XftColor Colour(unsigned long rgb) {
  XftColor colour{};
  colour.pixel = rgb;
  // Xft wants 16 bits a channel; 0x101 repeats the byte, so 0xFF becomes 0xFFFF and 0xF0 becomes
  // 0xF0F0.
  colour.color.red = static_cast<unsigned short>(((rgb >> 16) & 0xFF) * 0x101);
  colour.color.green = static_cast<unsigned short>(((rgb >> 8) & 0xFF) * 0x101);
  colour.color.blue = static_cast<unsigned short>((rgb & 0xFF) * 0x101);
  colour.color.alpha = 0xFFFF;
  return colour;
}

int Advance(Display* display, XftFont* font, const char* utf8) {
  XGlyphInfo extents{};
  XftTextExtentsUtf8(display, font, reinterpret_cast<const FcChar8*>(utf8),
                     static_cast<int>(std::strlen(utf8)), &extents);
  // The pen's advance rather than the ink's width, so the blank at the glyphs' sides counts in the
  // centring.
  return extents.xOff;
}

void DrawText(Display* display, XftDraw* draw, XftFont* font, unsigned long rgb, int x, int top,
              const char* utf8) {
  const XftColor ink = Colour(rgb);
  // Xft places text by its baseline, so the ascent is added to get there from the top of the box.
  XftDrawStringUtf8(draw, &ink, font, x, top + font->ascent, reinterpret_cast<const FcChar8*>(utf8),
                    static_cast<int>(std::strlen(utf8)));
  (void)display;
}

// ForText[i] is the font of kTexts[i]. Paint uses the fonts without a check, so main has to turn
// down a null one first.
struct Fonts {
  XftFont* ForText[std::size(kTexts)];
  XftFont* Caption;
};

// Redraws everything on each call and keeps nothing between calls. The button's face must come
// before the caption, which lies on it; the black around them is the window's background, filled
// by the server.
void Paint(Display* display, Window window, const Fonts& fonts) {
  GC gc = XCreateGC(display, window, 0, nullptr);
  XSetForeground(display, gc, kFace);
  XFillRectangle(display, window, gc, kButtonLeft, kButtonTop, kButtonWidth, kButtonHeight);
  XFreeGC(display, gc);
  const int screen = DefaultScreen(display);
  XftDraw* draw = XftDrawCreate(display, window, DefaultVisual(display, screen),
                                DefaultColormap(display, screen));
  for (std::size_t i = 0; i < std::size(kTexts); ++i) {
    const Text& text = kTexts[i];
    XftFont* font = fonts.ForText[i];
    int x = text.Left;
    // An advance of 256 in the prompt's 425 leaves 169, so the text starts at 88 + 84 = 172.
    if (text.Width > 0) x += (text.Width - Advance(display, font, text.Utf8)) / 2;
    DrawText(display, draw, font, text.Rgb, x, text.Top, text.Utf8);
  }
  const int width = Advance(display, fonts.Caption, kCaption);
  DrawText(display, draw, fonts.Caption, kBlack, kButtonLeft + (kButtonWidth - width) / 2,
           kButtonTop + (kButtonHeight - fonts.Caption->height) / 2, kCaption);
  XftDrawDestroy(draw);
  XFlush(display);
}

// Leaves the window unmapped, so that a manager finds the hints in place when the window is
// mapped. Visual and depth come from the root, which is what lets Paint use the default visual.
Window MakeWindow(Display* display) {
  XSetWindowAttributes attributes{};
  attributes.background_pixel = BlackPixel(display, DefaultScreen(display));
  attributes.event_mask = ExposureMask | StructureNotifyMask;
  const Window window =
      XCreateWindow(display, DefaultRootWindow(display), 0, 0, 600, 400, 0, CopyFromParent,
                    InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attributes);
  XSizeHints size{};
  size.flags = PPosition | USPosition | PMinSize | PMaxSize | PWinGravity;
  // Equal minimum and maximum tell a manager that the size is fixed.
  size.min_width = size.max_width = 600;
  size.min_height = size.max_height = 400;
  size.win_gravity = NorthWestGravity;
  XSetWMNormalHints(display, window, &size);
  char name[] = "kolmira-bare";
  char className[] = "Kolmira-bare";
  XClassHint classHint{name, className};
  XSetClassHint(display, window, &classHint);
  XStoreName(display, window, "Kolmira");
  return window;
}

}  // namespace

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "kolmira-bare: cannot open the display\n");
    return 1;
  }
  const Window window = MakeWindow(display);
  // With this protocol set, a manager asks by message to close the window instead of cutting the
  // connection.
  Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(display, window, &deleteWindow, 1);
  Fonts fonts{};
  std::vector<XftFont*> opened;
  // All fonts are opened before mapping, so the first Expose finds them ready. The list keeps
  // repeats too, giving each open its own close.
  for (std::size_t i = 0; i < std::size(kTexts); ++i) {
    fonts.ForText[i] = OpenFont(display, kTexts[i].Pixels, kTexts[i].Bold);
    opened.push_back(fonts.ForText[i]);
  }
  fonts.Caption = OpenFont(display, kCaptionPixels, false);
  opened.push_back(fonts.Caption);
  for (XftFont* font : opened) {
    if (font == nullptr) {
      std::fprintf(stderr, "kolmira-bare: no font\n");
      return 1;
    }
  }
  XMapWindow(display, window);
  // SIGTERM has no handler and ends the process here, without the clean-up after the loop.
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    // A count above 0 means more Expose events follow for the same exposure; waiting for the last
    // one paints once.
    if (event.type == Expose && event.xexpose.count == 0) Paint(display, window, fonts);
    if (event.type == ClientMessage && static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow) {
      break;
    }
  }
  for (XftFont* font : opened) XftFontClose(display, font);
  XDestroyWindow(display, window);
  XCloseDisplay(display);
  return 0;
}
