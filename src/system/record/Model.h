// The deterministic screen, colours and font measurements the fake backends
// answer with, so tests can compute expected layouts by hand.
//
// Font model: a font's cell height is its pixel size (-LogFont.Height, or
// Height if positive; 0 asks for the default, 16), unless a test supplies its
// own cell height. The ascent is 4/5 of the cell (rounded down) and the face
// is the family asked for. Text is as wide as half a cell (rounded down) per
// ASCII code point plus a whole cell per other code point; invalid UTF-8
// counts one code point per byte that is not a continuation byte.
#pragma once

#include <string_view>

#include "system/Types.h"

namespace sys::record {

inline constexpr int kDefaultFontPixels = 16;

// The pixel size a font request asks for.
int FontPixelSize(const LogFont& font);

FontMetrics ModelFontMetrics(const LogFont& font, int cellHeight);
Size ModelTextExtent(int cellHeight, std::string_view utf8);

// WindowText 0x000000, BtnFace 0xF0F0F0, BtnShadow 0xA0A0A0, BtnText
// 0x000000, BtnHighlight 0xFFFFFF, DkShadow3D 0x696969, Light3D 0xE3E3E3.
Color ModelSysColor(SysColor which);

}  // namespace sys::record
