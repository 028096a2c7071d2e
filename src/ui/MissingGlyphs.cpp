#include "ui/MissingGlyphs.h"

namespace Unit1 {

namespace {

// The Debian package of the design face's metric twin, which has every
// character the window shows.
constexpr std::string_view kFontPackage = "fonts-horai-umefont";

}  // namespace

std::string MissingGlyphsLine(std::string_view program,
                              const std::vector<sys::MissingGlyph>& missing) {
  std::string characters;
  for (const sys::MissingGlyph& glyph : missing) characters += glyph.Character;
  const std::string face = missing.empty() || missing.front().Face.empty()
                               ? std::string("a font without them")
                               : missing.front().Face;
  std::string line(program);
  line += ": no installed font has the characters \"" + characters + "\" (the best match, " + face +
          ", shows them as empty boxes); install the Debian package ";
  line += kFontPackage;
  return line;
}

}  // namespace Unit1
