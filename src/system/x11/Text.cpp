// Fonts and text through Xft and fontconfig.
//
// The design names Windows faces ("ＭＳ Ｐゴシック"). fontconfig matches a
// name it does not know to its default face, so the request is a family
// list: the face asked for, its Latin name, the stand-ins Debian ships
// under both of their names, and then, through lang=ja, any Japanese face.
// Ume P Gothic (fonts-horai-umefont) is made to the design face's metrics:
// "Version 1.00" at 16 px is 82 px wide, as the design's 82-px label needs;
// IPAPGothic (fonts-ipafont-gothic), the fallback, makes it 94. Both have a
// 12-px cell at 12 px. The proportional faces matter: lang=ja alone matches
// IPAGothic, a fixed-pitch face.
//
// A font's cell height is XftFont::height, not ascent + descent: Xft rounds
// those up separately, which makes IPAPGothic at 12 px 13 px tall, and the
// program would then scale its whole layout.
#include <string>
#include <utility>

#include "system/x11/Backend.h"

namespace sys::x11 {

namespace {

const char* const kStandIns[] = {"MS PGothic", "Ume P Gothic", "梅Pゴシック", "IPAPGothic",
                                 "IPA Pゴシック"};

const FcChar8* Utf8(const char* text) { return reinterpret_cast<const FcChar8*>(text); }

OwnedPattern RequestPattern(const LogFont& font) {
  OwnedPattern owned(FcPatternCreate());
  FcPattern* pattern = owned.get();
  if (!font.Family.empty()) FcPatternAddString(pattern, FC_FAMILY, Utf8(font.Family.c_str()));
  for (const char* family : kStandIns) FcPatternAddString(pattern, FC_FAMILY, Utf8(family));
  FcPatternAddString(pattern, FC_LANG, Utf8("ja"));
  // Report the faces' Latin names ("IPAPGothic"), whatever the language.
  FcPatternAddString(pattern, FC_FAMILYLANG, Utf8("en"));
  // Height < 0 is the character height in pixels; the program uses no
  // other form, so a positive one is taken as pixels too. Zero leaves the
  // size to fontconfig's default.
  const int pixels = font.Height < 0 ? -font.Height : font.Height;
  if (pixels > 0) FcPatternAddDouble(pattern, FC_PIXEL_SIZE, pixels);
  FcPatternAddInteger(pattern, FC_WEIGHT, font.Bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  if (font.Italic) FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ITALIC);
  return owned;
}

}  // namespace

OwnedPattern Backend::MatchFont(const LogFont& font) {
  const OwnedPattern request = RequestPattern(font);
  FcResult result = FcResultNoMatch;
  // Applies the configuration and Xft's defaults (antialiasing, hinting).
  return OwnedPattern(XftFontMatch(X(), display_.Screen(), request.get(), &result));
}

FontId Backend::CreateFont(const LogFont& font) {
  OwnedPattern match = MatchFont(font);
  OwnedFont opened(match != nullptr ? XftFontOpenPattern(X(), match.get()) : nullptr,
                   FontClose{X()});
  if (opened == nullptr) {
    throw SystemError("no font can be opened for \"" + font.Family + "\" (fontconfig found none)");
  }
  // The font owns the match now.
  (void)match.release();
  return fonts_.Add(std::move(opened));
}

void Backend::DeleteFont(FontId font) {
  FontOf(font, "DeleteFont: unknown font handle");
  fonts_.Remove(font);
}

FontMetrics Backend::GetFontMetrics(FontId id) {
  XftFont* font = FontOf(id, "GetFontMetrics: unknown font handle");
  FontMetrics metrics;
  metrics.Height = font->height;
  metrics.Ascent = font->ascent;
  FcChar8* family = nullptr;
  if (FcPatternGetString(font->pattern, FC_FAMILY, 0, &family) == FcResultMatch) {
    metrics.Face = reinterpret_cast<const char*>(family);
  }
  return metrics;
}

Size Backend::GetTextExtent(FontId id, std::string_view utf8) {
  XftFont* font = FontOf(id, "GetTextExtent: unknown font handle");
  XGlyphInfo extents{};
  XftTextExtentsUtf8(X(), font, reinterpret_cast<const FcChar8*>(utf8.data()),
                     static_cast<int>(utf8.size()), &extents);
  return {extents.xOff, font->height};
}

XftDraw* Backend::TextDraw(DcRecord& dc) {
  if (dc.Text == nullptr) {
    dc.Text = XftDrawCreate(X(), dc.Drawable, display_.ScreenVisual(), display_.ScreenColormap());
    if (dc.Clipped) {
      XftDrawSetClipRectangles(dc.Text, 0, 0, dc.Clip.data(), static_cast<int>(dc.Clip.size()));
    }
  }
  return dc.Text;
}

XftColor Backend::TextColour(Color colour) const {
  // On a TrueColor visual an XftColor is plain data (XftColorAllocValue
  // would compute the same and allocate nothing), so there is nothing to
  // free afterwards.
  XftColor result{};
  result.pixel = display_.Pixel(colour);
  result.color.red = static_cast<unsigned short>((colour & 0xFF) * 0x101);
  result.color.green = static_cast<unsigned short>(((colour >> 8) & 0xFF) * 0x101);
  result.color.blue = static_cast<unsigned short>(((colour >> 16) & 0xFF) * 0x101);
  result.color.alpha = 0xFFFF;
  return result;
}

void Backend::TextOut(DcId id, FontId fontId, Color colour, Point at, std::string_view utf8) {
  DcRecord& dc = DcOf(id);
  XftFont* font = FontOf(fontId, "TextOut: unknown font handle");
  const XftColor ink = TextColour(colour);
  // Xft places the baseline; the platform places the cell's top.
  XftDraw* draw = TextDraw(dc);
  XftDrawStringUtf8(draw, &ink, font, at.X, at.Y + font->ascent,
                    reinterpret_cast<const FcChar8*>(utf8.data()), static_cast<int>(utf8.size()));
  // Made by the string's drawing if it was not there: asking now sends
  // nothing (see ClaimLossError).
  if (dc.TextPicture == 0) dc.TextPicture = XftDrawPicture(draw);
}

}  // namespace sys::x11
