// TFont: a typeface, a height and a colour. The system font is made when
// first needed and remade after a change. Height < 0 is the character
// height in pixels; Size is the same height in points at the screen's
// pixels per inch.
#pragma once

#include <functional>
#include <string>

#include "kcl/Graphics.h"
#include "system/System.h"

namespace kcl {

class TFont {
 public:
  TFont(sys::System& system, int pixelsPerInch);
  TFont(const TFont&) = delete;
  TFont& operator=(const TFont&) = delete;
  ~TFont();

  [[nodiscard]] const std::string& Name() const { return Name_; }
  [[nodiscard]] int Height() const { return Height_; }
  [[nodiscard]] int Size() const;
  [[nodiscard]] TColor Color() const { return Color_; }
  [[nodiscard]] int PixelsPerInch() const { return PixelsPerInch_; }
  // What the system font is made from.
  [[nodiscard]] sys::LogFont AsLogFont() const { return {Name_, Height_, Bold_}; }

  void SetName(const std::string& name);
  void SetHeight(int height);
  void SetSize(int points);
  void SetColor(TColor colour);
  void SetBold(bool bold);

  sys::FontId GetHandle();
  // Called after every change, colour included.
  std::function<void()> OnChange;

 private:
  void Changed(bool shape);

  sys::System& System_;
  int PixelsPerInch_;
  std::string Name_ = "ＭＳ Ｐゴシック";
  int Height_ = -12;
  TColor Color_ = clWindowText;
  bool Bold_ = false;
  sys::FontId Handle_ = sys::FontId::None;
};

}  // namespace kcl
