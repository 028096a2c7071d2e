/*
 * Setters pass real changes to Changed, which drops the outdated system font; GetHandle makes the
 * next one on demand.
 */
#include "kcl/TFont.h"

namespace kcl {

TFont::TFont(sys::System& system, int pixelsPerInch)
    : System_(system), PixelsPerInch_(pixelsPerInch) {}

TFont::~TFont() {
  if (Handle_ != sys::FontId::None) System_.DeleteFont(Handle_);
}

// At 96 pixels per inch, height -12 gives 9 points; a positive height gives a negative size.
int TFont::Size() const { return -MulDiv(Height_, 72, PixelsPerInch_); }

void TFont::SetName(const std::string& name) {
  if (name == Name_) return;
  Name_ = name;
  Changed(true);
}

void TFont::SetHeight(int height) {
  if (height == Height_) return;
  Height_ = height;
  Changed(true);
}

void TFont::SetSize(int points) { SetHeight(-MulDiv(points, PixelsPerInch_, 72)); }

void TFont::SetColor(TColor colour) {
  if (colour == Color_) return;
  Color_ = colour;
  // AsLogFont carries no colour, so the existing handle still fits.
  Changed(false);
}

void TFont::SetBold(bool bold) {
  if (bold == Bold_) return;
  Bold_ = bold;
  Changed(true);
}

sys::FontId TFont::GetHandle() {
  if (Handle_ == sys::FontId::None) Handle_ = System_.CreateFont(AsLogFont());
  return Handle_;
}

void TFont::Changed(bool shape) {
  if (shape && Handle_ != sys::FontId::None) {
    System_.DeleteFont(Handle_);
    Handle_ = sys::FontId::None;
  }
  // Runs after the old handle is dropped, so a callback using GetHandle gets the new font.
  if (OnChange) OnChange();
}

}  // namespace kcl
