/*
 * Answers the system interface with just enough to let calling code run. Handles come from plain
 * counters, and calls that would change or draw something have empty bodies, so a dead or made-up
 * handle passes unnoticed. Fonts are the exception that needs state: CreateFont stores the
 * request, and both measuring calls look it up through Font before handing it to the model.
 */
#include "system/record/NullSystem.h"

#include <stdexcept>

#include "system/record/Model.h"

namespace sys::record {

int NullSystem::GetScreenPixelsPerInch() { return 96; }
Size NullSystem::GetScreenSize() { return Size{1024, 768}; }
Color NullSystem::GetSysColor(SysColor which) { return ModelSysColor(which); }

// The three window creators share one counter, so their handles never collide. Incrementing first
// makes the first handle 1 and keeps 0 out of use.
WindowId NullSystem::CreateAppWindow(std::string_view) { return WindowId{++windows_}; }
WindowId NullSystem::CreateTopWindow(const TopWindowParams&) { return WindowId{++windows_}; }
WindowId NullSystem::CreateChildWindow(WindowId, const Rect&, Color) {
  return WindowId{++windows_};
}
void NullSystem::DestroyWindow(WindowId) {}
void NullSystem::SetWindowText(WindowId, std::string_view) {}
void NullSystem::SetWindowIcon(WindowId, IconId) {}
void NullSystem::SetWindowBackground(WindowId, Color) {}
void NullSystem::ShowWindow(WindowId, ShowCmd) {}
void NullSystem::SetForegroundWindow(WindowId) {}
void NullSystem::SetWindowPos(WindowId, Point) {}
void NullSystem::SetClientSize(WindowId, Size) {}
void NullSystem::MoveChildWindow(WindowId, const Rect&) {}

IconId NullSystem::LoadIcon(std::string_view, std::string_view) { return IconId{++icons_}; }
void NullSystem::DestroyIcon(IconId) {}

bool NullSystem::PeekEvent(Event&) { return false; }
// PeekEvent never delivers anything here, so returning would leave a loop that peeks and waits
// spinning for ever.
void NullSystem::WaitEvent() {
  throw std::logic_error("WaitEvent on the null system, whose event queue is always empty");
}

DcId NullSystem::GetDC(WindowId) { return DcId{++dcs_}; }
void NullSystem::ReleaseDC(WindowId, DcId) {}
void NullSystem::SetClipRects(DcId, std::span<const Rect>) {}

PenId NullSystem::CreatePen(const LogPen&) { return PenId{++pens_}; }
BrushId NullSystem::CreateBrush(const LogBrush&) { return BrushId{++brushes_}; }
void NullSystem::SelectPen(DcId, PenId) {}
void NullSystem::SelectBrush(DcId, BrushId) {}
void NullSystem::DeletePen(PenId) {}
void NullSystem::DeleteBrush(BrushId) {}

void NullSystem::Ellipse(DcId, int, int, int, int) {}
void NullSystem::Rectangle(DcId, int, int, int, int) {}
void NullSystem::MoveTo(DcId, int, int) {}
void NullSystem::LineTo(DcId, int, int) {}
void NullSystem::FillRect(DcId, const Rect&, Color) {}

FontId NullSystem::CreateFont(const LogFont& font) {
  fonts_.push_back(font);
  // The size after the push is the new handle: the first font gets 1 and sits at index 0.
  return FontId{static_cast<std::uint32_t>(fonts_.size())};
}

// The request stays stored, because erasing it would shift the later fonts away from their
// handles. A deleted font therefore still measures as itself.
void NullSystem::DeleteFont(FontId) {}

// An unknown handle measures as the default font.
const LogFont& NullSystem::Font(FontId font) const {
  // Static because the function returns a reference, which must outlive the call.
  static const LogFont kDefault;
  const auto index = static_cast<std::uint32_t>(font);
  // The lower bound is tested first: for handle 0, index - 1 would wrap round to a huge unsigned
  // number.
  return index >= 1 && index <= fonts_.size() ? fonts_[index - 1] : kDefault;
}

FontMetrics NullSystem::GetFontMetrics(FontId font) {
  const LogFont& request = Font(font);
  return ModelFontMetrics(request, FontPixelSize(request));
}

Size NullSystem::GetTextExtent(FontId font, std::string_view utf8) {
  return ModelTextExtent(FontPixelSize(Font(font)), utf8);
}

void NullSystem::TextOut(DcId, FontId, Color, Point, std::string_view) {}
// The model fonts have every character.
std::vector<MissingGlyph> NullSystem::CheckGlyphs(std::span<const FontText>) { return {}; }

std::uint32_t NullSystem::GetTickCount() { return tick_++; }

}  // namespace sys::record
