// Template matching of Xft-rendered digits. Xft draws a string glyph after
// glyph at whole-pixel pen positions, without kerning, so each digit looks
// the same wherever it stands; the reading is checked by rendering the
// whole string as the program does and comparing every pixel.
#include "DigitReader.h"

#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <stdexcept>

namespace kolmira_x11_test {
namespace {

// The program's request for the design's face: the face, its Latin name,
// Debian's stand-ins under both of their names, any Japanese face after
// them.
FcPattern* RequestPattern(int pixelSize) {
  auto utf8 = [](const char* text) { return reinterpret_cast<const FcChar8*>(text); };
  FcPattern* pattern = FcPatternCreate();
  for (const char* family : {"ＭＳ Ｐゴシック", "MS PGothic", "Ume P Gothic", "梅Pゴシック",
                             "IPAPGothic", "IPA Pゴシック"}) {
    FcPatternAddString(pattern, FC_FAMILY, utf8(family));
  }
  FcPatternAddString(pattern, FC_LANG, utf8("ja"));
  FcPatternAddString(pattern, FC_FAMILYLANG, utf8("en"));
  FcPatternAddDouble(pattern, FC_PIXEL_SIZE, pixelSize);
  FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
  return pattern;
}

int Lightness(const testx::Rgb& p) { return p.r + p.g + p.b; }

bool InkedColumn(const testx::PixelGrid& grid, int x) {
  for (int y = 0; y < grid.Height(); ++y) {
    if (Lightness(grid.At(x, y)) != 0) return true;
  }
  return false;
}

bool SamePixels(const testx::PixelGrid& a, const testx::PixelGrid& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y) {
    for (int x = 0; x < a.Width(); ++x) {
      if (!(a.At(x, y) == b.At(x, y))) return false;
    }
  }
  return true;
}

}  // namespace

DigitReader::DigitReader(const testx::XClient& client, int pixelSize, int labelWidth,
                         int labelHeight)
    : client_(client), width_(labelWidth), height_(labelHeight) {
  Display* dpy = client_.Raw();
  // XCloseDisplay runs the extensions' close hooks newest first. Xft's hook
  // frees its cached fonts and colours through RENDER; had Xft registered
  // before RENDER, libXrender would make its per-display data anew for the
  // dying connection, and the next test's connection, opened at the same
  // address, would inherit it (stale opcodes: BadRequest, or a hang).
  int renderEvents = 0, renderErrors = 0;
  XRenderQueryExtension(dpy, &renderEvents, &renderErrors);
  FcPattern* request = RequestPattern(pixelSize);
  FcResult result = FcResultNoMatch;
  FcPattern* match = XftFontMatch(dpy, DefaultScreen(dpy), request, &result);
  FcPatternDestroy(request);
  font_ = match != nullptr ? XftFontOpenPattern(dpy, match) : nullptr;
  if (font_ == nullptr) {
    if (match != nullptr) FcPatternDestroy(match);
    throw std::runtime_error("DigitReader: no font for the label");
  }
  for (int d = 0; d < 10; ++d) {
    Glyph& glyph = digits_[d];
    const std::string digit(1, static_cast<char>('0' + d));
    glyph.advance = Advance(digit);
    glyph.cell = RenderAt(digit, glyph.advance + 2 * kPad, kPad);
    int first = 0;
    while (first < glyph.cell.Width() && !InkedColumn(glyph.cell, first)) ++first;
    glyph.inkLeft = first - kPad;
  }
}

DigitReader::~DigitReader() { XftFontClose(client_.Raw(), font_); }

int DigitReader::Advance(const std::string& text) const {
  XGlyphInfo extents{};
  XftTextExtentsUtf8(client_.Raw(), font_, reinterpret_cast<const FcChar8*>(text.data()),
                     static_cast<int>(text.size()), &extents);
  return extents.xOff;
}

testx::PixelGrid DigitReader::RenderAt(const std::string& text, int width, int penX) const {
  Display* dpy = client_.Raw();
  const int screen = DefaultScreen(dpy);
  const Pixmap pixmap = XCreatePixmap(dpy, client_.Root(), static_cast<unsigned>(width),
                                      static_cast<unsigned>(height_),
                                      static_cast<unsigned>(DefaultDepth(dpy, screen)));
  GC gc = XCreateGC(dpy, pixmap, 0, nullptr);
  XSetForeground(dpy, gc, BlackPixel(dpy, screen));
  XFillRectangle(dpy, pixmap, gc, 0, 0, static_cast<unsigned>(width),
                 static_cast<unsigned>(height_));
  XftDraw* draw =
      XftDrawCreate(dpy, pixmap, DefaultVisual(dpy, screen), DefaultColormap(dpy, screen));
  XRenderColor white{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  XftColor ink{};
  XftColorAllocValue(dpy, DefaultVisual(dpy, screen), DefaultColormap(dpy, screen), &white, &ink);
  XftDrawStringUtf8(draw, &ink, font_, penX, font_->ascent,
                    reinterpret_cast<const FcChar8*>(text.data()), static_cast<int>(text.size()));
  testx::PixelGrid pixels = client_.ReadWindow(pixmap, {0, 0, width, height_});
  XftColorFree(dpy, DefaultVisual(dpy, screen), DefaultColormap(dpy, screen), &ink);
  XftDrawDestroy(draw);
  XFreeGC(dpy, gc);
  XFreePixmap(dpy, pixmap);
  return pixels;
}

testx::PixelGrid DigitReader::Render(const std::string& text) const {
  return RenderAt(text, width_, (width_ - Advance(text)) / 2);
}

// How far the label, from `pen` on, is from the glyph, over the glyph's own
// advance: a neighbour's ink rarely reaches into it.
int DigitReader::Mismatch(const testx::PixelGrid& label, int pen, const Glyph& glyph) const {
  int sum = 0;
  for (int cx = 0; cx < glyph.advance; ++cx) {
    const int x = pen + cx;
    for (int y = 0; y < height_; ++y) {
      const int shown = x >= 0 && x < width_ ? Lightness(label.At(x, y)) : 0;
      sum += std::abs(shown - Lightness(glyph.cell.At(kPad + cx, y)));
    }
  }
  return sum;
}

std::optional<std::string> DigitReader::ReadFrom(const testx::PixelGrid& label, int pen) const {
  int lastInk = width_ - 1;
  while (lastInk >= 0 && !InkedColumn(label, lastInk)) --lastInk;
  int nearestInk = std::numeric_limits<int>::max();
  for (const Glyph& g : digits_) nearestInk = std::min(nearestInk, g.inkLeft);
  std::string text;
  while (pen + nearestInk <= lastInk) {
    if (text.size() > 12) return std::nullopt;
    int best = 0;
    int bestMismatch = std::numeric_limits<int>::max();
    for (int d = 0; d < 10; ++d) {
      const int mismatch = Mismatch(label, pen, digits_[d]);
      if (mismatch < bestMismatch) {
        best = d;
        bestMismatch = mismatch;
      }
    }
    text += static_cast<char>('0' + best);
    pen += digits_[best].advance;
  }
  if (text.empty() || !SamePixels(Render(text), label)) return std::nullopt;
  return text;
}

std::optional<std::string> DigitReader::Read(const testx::PixelGrid& label) const {
  if (label.Width() != width_ || label.Height() != height_) return std::nullopt;
  int firstInk = 0;
  while (firstInk < width_ && !InkedColumn(label, firstInk)) ++firstInk;
  if (firstInk == width_) return std::nullopt;
  // Whichever digit comes first, its ink starts where the label's does.
  for (const Glyph& first : digits_) {
    if (auto text = ReadFrom(label, firstInk - first.inkLeft)) return text;
  }
  return std::nullopt;
}

}  // namespace kolmira_x11_test
