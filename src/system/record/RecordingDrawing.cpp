// The recording fake: device contexts, pens and brushes, drawing and text.
#include <vector>

#include "system/record/Model.h"
#include "system/record/RecordingSystem.h"

namespace sys::record {

// --- device contexts ---------------------------------------------------------

DcState* RecordingSystem::UsableDc(DcId dc) {
  if (!DcHandles.IsLive(dc)) {
    Violation(DcHandles.Problem(dc, "released"));
    return nullptr;
  }
  return &Dcs.at(dc);
}

void RecordingSystem::CheckDrawing(DcId dc, bool usesPen, bool usesBrush) {
  const DcState* state = UsableDc(dc);
  if (state == nullptr) return;
  if (usesPen && state->Pen != PenId::Stock && !PenHandles.IsLive(state->Pen)) {
    Violation("draws with " + HandleName(state->Pen) + ", which was already deleted");
  }
  if (usesBrush && state->Brush != BrushId::Stock && !BrushHandles.IsLive(state->Brush)) {
    Violation("draws with " + HandleName(state->Brush) + ", which was already deleted");
  }
}

DcId RecordingSystem::GetDC(WindowId window) {
  const DcId dc = DcHandles.Create();
  Dcs[dc] = DcState{.Window = window};
  Record(record::GetDC{window, dc});
  if (!WindowHandles.IsLive(window)) Violation(WindowHandles.Problem(window, "destroyed"));
  return dc;
}

void RecordingSystem::ReleaseDC(WindowId window, DcId dc) {
  Record(record::ReleaseDC{window, dc});
  const DcState* state = UsableDc(dc);
  if (state == nullptr) return;
  if (state->Window != window) {
    Violation(HandleName(dc) + " belongs to " + HandleName(state->Window) + ", not " +
              HandleName(window));
  }
  Dcs.erase(dc);
  DcHandles.Destroy(dc);
}

void RecordingSystem::SetClipRects(DcId dc, std::span<const Rect> rects) {
  Record(record::SetClipRects{dc, std::vector<Rect>(rects.begin(), rects.end())});
  UsableDc(dc);
}

// --- pens and brushes ----------------------------------------------------------

PenId RecordingSystem::CreatePen(const LogPen& pen) {
  const PenId id = PenHandles.Create();
  Record(record::CreatePen{pen, id});
  return id;
}

BrushId RecordingSystem::CreateBrush(const LogBrush& brush) {
  const BrushId id = BrushHandles.Create();
  Record(record::CreateBrush{brush, id});
  return id;
}

void RecordingSystem::SelectPen(DcId dc, PenId pen) {
  Record(record::SelectPen{dc, pen});
  DcState* state = UsableDc(dc);
  if (pen != PenId::Stock && !PenHandles.IsLive(pen)) {
    Violation(PenHandles.Problem(pen, "deleted"));
  } else if (state != nullptr) {
    state->Pen = pen;
  }
}

void RecordingSystem::SelectBrush(DcId dc, BrushId brush) {
  Record(record::SelectBrush{dc, brush});
  DcState* state = UsableDc(dc);
  if (brush != BrushId::Stock && !BrushHandles.IsLive(brush)) {
    Violation(BrushHandles.Problem(brush, "deleted"));
  } else if (state != nullptr) {
    state->Brush = brush;
  }
}

// A pen or brush selected in a live context must be let go (stock selected)
// first. The fake deletes it anyway, so the context now holds a dead object
// and drawing with it is reported too.
void RecordingSystem::DeletePen(PenId pen) {
  Record(record::DeletePen{pen});
  if (pen == PenId::Stock) {
    Violation("the stock pen cannot be deleted");
    return;
  }
  Violation(PenHandles.Problem(pen, "deleted"));
  for (const auto& [dc, state] : Dcs) {
    if (state.Pen == pen) Violation(HandleName(pen) + " is still selected in " + HandleName(dc));
  }
  PenHandles.Destroy(pen);
}

void RecordingSystem::DeleteBrush(BrushId brush) {
  Record(record::DeleteBrush{brush});
  if (brush == BrushId::Stock) {
    Violation("the stock brush cannot be deleted");
    return;
  }
  Violation(BrushHandles.Problem(brush, "deleted"));
  for (const auto& [dc, state] : Dcs) {
    if (state.Brush == brush) {
      Violation(HandleName(brush) + " is still selected in " + HandleName(dc));
    }
  }
  BrushHandles.Destroy(brush);
}

// --- drawing -------------------------------------------------------------------

void RecordingSystem::Ellipse(DcId dc, int x1, int y1, int x2, int y2) {
  Record(record::Ellipse{dc, x1, y1, x2, y2});
  CheckDrawing(dc, true, true);
}

void RecordingSystem::Rectangle(DcId dc, int x1, int y1, int x2, int y2) {
  Record(record::Rectangle{dc, x1, y1, x2, y2});
  CheckDrawing(dc, true, true);
}

void RecordingSystem::MoveTo(DcId dc, int x, int y) {
  Record(record::MoveTo{dc, x, y});
  if (DcState* state = UsableDc(dc)) state->Current = Point{x, y};
}

void RecordingSystem::LineTo(DcId dc, int x, int y) {
  Record(record::LineTo{dc, x, y});
  CheckDrawing(dc, true, false);
  if (auto found = Dcs.find(dc); found != Dcs.end()) found->second.Current = Point{x, y};
}

void RecordingSystem::FillRect(DcId dc, const Rect& box, Color colour) {
  Record(record::FillRect{dc, box, colour});
  CheckDrawing(dc, false, false);
}

// --- text ----------------------------------------------------------------------

int RecordingSystem::CellHeightOf(const LogFont& font) const {
  return CellHeight ? CellHeight(font) : FontPixelSize(font);
}

FontId RecordingSystem::CreateFont(const LogFont& font) {
  const FontId id = FontHandles.Create();
  Fonts[id] = font;
  Record(record::CreateFont{font, id});
  return id;
}

void RecordingSystem::DeleteFont(FontId font) {
  Record(record::DeleteFont{font});
  Violation(FontHandles.Problem(font, "deleted"));
  Fonts.erase(font);
  FontHandles.Destroy(font);
}

// A dead or unknown font measures as the default font, so the code under
// test goes on with sane numbers while the violation names the fault.
FontMetrics RecordingSystem::GetFontMetrics(FontId font) {
  const auto found = Fonts.find(font);
  const LogFont request = found != Fonts.end() ? found->second : LogFont{};
  FontMetrics metrics = ModelFontMetrics(request, CellHeightOf(request));
  Record(record::GetFontMetrics{font, metrics});
  Violation(FontHandles.Problem(font, "deleted"));
  return metrics;
}

Size RecordingSystem::GetTextExtent(FontId font, std::string_view utf8) {
  const auto found = Fonts.find(font);
  const LogFont request = found != Fonts.end() ? found->second : LogFont{};
  const Size extent = ModelTextExtent(CellHeightOf(request), utf8);
  Record(record::GetTextExtent{font, std::string(utf8), extent});
  Violation(FontHandles.Problem(font, "deleted"));
  return extent;
}

void RecordingSystem::TextOut(DcId dc, FontId font, Color colour, Point at, std::string_view utf8) {
  Record(record::TextOut{dc, font, colour, at, std::string(utf8)});
  CheckDrawing(dc, false, false);
  Violation(FontHandles.Problem(font, "deleted"));
}

}  // namespace sys::record
