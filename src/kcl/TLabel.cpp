/*
 * Keeps a label's text, size and colours, and draws it on the canvas its form supplies. Setters
 * return early when nothing changes; otherwise they store the value, refit the bounds where the
 * text's size or AutoSize is affected, and mark areas on the parent form. The form later calls
 * Paint with the clip already set. Measuring and drawing both go through DisplayText, so the
 * fitted width matches the text shown.
 */
#include "kcl/TLabel.h"

#include "kcl/TApplication.h"
#include "kcl/TCanvas.h"
#include "kcl/TPropertyValue.h"

namespace kcl {
namespace {

// Tabs are expanded to the next multiple of eight characters.
std::string ExpandTabs(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c != '\t') {
      out += c;
      continue;
    }
    // A tab adds at least one space: after "ab" it adds six, after eight characters it adds eight.
    // The count is in bytes from the start of the text.
    do out += ' ';
    while (out.size() % 8 != 0);
  }
  return out;
}

// Reads the length of a UTF-8 sequence from its lead byte, cut off at the end of the text, so that
// the underline covers a whole character and not just its first byte.
std::size_t CodePointLength(const std::string& text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  return at + length > text.size() ? text.size() - at : length;
}

}  // namespace

// "Save &As" gives "Save As" with accelerator 5, and "A&&B" gives "A&B" with none. The first
// marker wins; later ones are dropped from the text without effect. A lone "&" at the very end has
// nothing to mark and is shown.
TDisplayText DisplayText(const std::string& caption, bool showAccelChar) {
  TDisplayText result;
  const std::string text = ExpandTabs(caption);
  if (!showAccelChar) return {text, std::string::npos};
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) {
      ++i;
      if (text[i] != '&' && result.Accelerator == std::string::npos) {
        result.Accelerator = result.Text.size();
      }
    }
    result.Text += text[i];
  }
  return result;
}

TLabel::TLabel(TForm& parent) : TControl(parent.Application(), &parent) {}

bool TLabel::FormCreated() const { return Parent()->HandleAllocated(); }

void TLabel::Invalidate(bool erase) { Parent()->InvalidateRect(BoundsRect(), erase); }

void TLabel::BoundsChanged(const TRect& old) {
  Parent()->InvalidateRect(old, true);
  Invalidate(false);
}

void TLabel::CaptionChanged() {
  // Refitting comes first because Invalidate marks the current bounds.
  AdjustBounds();
  Invalidate(false);
}

void TLabel::FontChanged() {
  AdjustBounds();
  Invalidate(false);
}

void TLabel::AdjustBounds() {
  // Before the form has its handle the bounds stay as set, which keeps the design layout intact.
  if (!AutoSize_ || !FormCreated()) return;
  const sys::Size extent =
      System().GetTextExtent(Font.GetHandle(), DisplayText(Caption(), ShowAccelChar_).Text);
  SetBounds(Left(), Top(), extent.Width, extent.Height);
}

void TLabel::SetAlignment(TAlignment alignment) {
  if (alignment == Alignment_) return;
  Alignment_ = alignment;
  Invalidate(false);
}

void TLabel::SetAutoSize(bool autoSize) {
  if (autoSize == AutoSize_) return;
  AutoSize_ = autoSize;
  AdjustBounds();
}

void TLabel::SetColor(TColor colour) {
  if (colour == Color_) return;
  Color_ = colour;
  Invalidate(false);
}

void TLabel::SetTransparent(bool transparent) {
  if (transparent == Transparent_) return;
  Transparent_ = transparent;
  // A transparent label does not fill its box, so the form must erase what was there.
  Invalidate(true);
}

void TLabel::SetShowAccelChar(bool show) {
  if (show == ShowAccelChar_) return;
  ShowAccelChar_ = show;
  // The switch changes the displayed text and so its width, just as a new caption does.
  CaptionChanged();
}

void TLabel::Paint(TCanvas& canvas) {
  const TRect box = BoundsRect();
  if (!Transparent_) {
    canvas.Brush.SetColor(Color_);
    canvas.FillRect(box);
  }
  const TDisplayText shown = DisplayText(Caption(), ShowAccelChar_);
  if (shown.Text.empty()) return;
  const int width = canvas.TextExtent(Font, shown.Text).Width;
  int x = box.Left;
  // In a box from 10 to 110, text 40 wide starts at 40. Text wider than the box gets a negative
  // offset and starts left of it, where the form's clip cuts it.
  if (Alignment_ == taCenter) x += (box.Width() - width) / 2;
  if (Alignment_ == taRightJustify) x = box.Right - width;
  canvas.TextOut(Font, {x, box.Top}, shown.Text);
  if (shown.Accelerator == std::string::npos) return;
  // The width of the text before the accelerator is where the underline starts; for "Save As" that
  // is the width of "Save ".
  const int before = canvas.TextExtent(Font, shown.Text.substr(0, shown.Accelerator)).Width;
  const std::size_t length = CodePointLength(shown.Text, shown.Accelerator);
  const int under = canvas.TextExtent(Font, shown.Text.substr(shown.Accelerator, length)).Width;
  const int baseline = box.Top + canvas.Metrics(Font).Ascent + 1;
  canvas.Brush.SetColor(Font.Color());
  // The underline is a filled bar one pixel high in the font's colour, so no pen is involved.
  canvas.FillRect({x + before, baseline, x + before + under, baseline + 1});
}

bool TLabel::SetDesignProperty(const TPropertyValue& value) {
  const std::string& name = value.Name();
  if (name == "Alignment") {
    SetAlignment(value.Ident<TAlignment>({{"taLeftJustify", taLeftJustify},
                                          {"taRightJustify", taRightJustify},
                                          {"taCenter", taCenter}}));
  } else if (name == "AutoSize") {
    SetAutoSize(value.Bool());
  } else if (name == "Color") {
    SetColor(value.Color());
  } else if (name == "Transparent") {
    SetTransparent(value.Bool());
  } else if (name == "ShowAccelChar") {
    SetShowAccelChar(value.Bool());
  } else if (name == "WordWrap") {
    // False is accepted because it asks for nothing; true is refused rather than ignored.
    if (value.Bool()) value.Fail("word wrapping is not supported");
  } else {
    return TControl::SetDesignProperty(value);
  }
  return true;
}

}  // namespace kcl
