// What the program says when the fonts lack characters its window shows:
// one line on standard error naming them, the face that shows them as empty
// boxes, and the package of the font the window was laid out for.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kcl/TApplication.h"  // sys::MissingGlyph, as OnMissingGlyphs tells it

namespace Unit1 {

// The line, without its newline: `program: no installed font has the
// characters "..." (the best match, FACE, shows them as empty boxes);
// install the Debian package fonts-horai-umefont`. The face is the first
// character's.
std::string MissingGlyphsLine(std::string_view program,
                              const std::vector<sys::MissingGlyph>& missing);

}  // namespace Unit1
