/*
 * Pure functions of their arguments, which both fake backends call so that the same request
 * measures the same in either.
 */
#include "system/record/Model.h"

#include "system/SysColors.h"

namespace sys::record {

int FontPixelSize(const LogFont& font) {
  if (font.Height < 0) return -font.Height;
  return font.Height > 0 ? font.Height : kDefaultFontPixels;
}

FontMetrics ModelFontMetrics(const LogFont& font, int cellHeight) {
  return FontMetrics{cellHeight, cellHeight * 4 / 5, font.Family};
}

Size ModelTextExtent(int cellHeight, std::string_view utf8) {
  int width = 0;
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    // With a cell of 15, an ASCII letter adds 7 and a two-byte character adds 15, at its lead byte
    // only.
    if (byte < 0x80) {
      width += cellHeight / 2;
    } else if ((byte & 0xC0) != 0x80) {
      width += cellHeight;
    }
  }
  return Size{width, cellHeight};
}

Color ModelSysColor(SysColor which) { return DefaultSysColor(which); }

}  // namespace sys::record
