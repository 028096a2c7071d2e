// The recording fake: device contexts, pens and brushes, drawing and text.
#include <vector>

#include "system/record/Model.h"
#include "system/record/RecordingSystem.h"

namespace sys::record {

// --- device contexts ---------------------------------------------------------

DcState* RecordingSystem::UsableDc(DcId dc) {
  // Callers record their call before coming here, since a violation is attached to the call
  // recorded last.
  DcState* state = dcs_.Find(dc);
  if (state == nullptr) Violation(Problem(dcs_, dc, "released"));
  return state;
}

// A dead context ends the check after one violation, as there is no selection left to look at.
// Otherwise pen and brush are judged separately, so one drawing call can report both. Stock
// objects are exempt because they are never entered in the tables.
void RecordingSystem::CheckDrawing(DcId dc, bool usesPen, bool usesBrush) {
  const DcState* state = UsableDc(dc);
  if (state == nullptr) return;
  if (usesPen && state->Pen != PenId::Stock && !pens_.IsLive(state->Pen)) {
    Violation("draws with " + HandleName(state->Pen) + ", which was already deleted");
  }
  if (usesBrush && state->Brush != BrushId::Stock && !brushes_.IsLive(state->Brush)) {
    Violation("draws with " + HandleName(state->Brush) + ", which was already deleted");
  }
}

DcId RecordingSystem::GetDC(WindowId window) {
  // The handle is made before the call is recorded, so that the record can hold it. The check on
  // the window has to follow the record, and a bad window still yields a usable context whose
  // later calls are checked as usual.
  const DcId dc = dcs_.Add(DcState{.Window = window});
  Record(record::GetDC{window, dc});
  if (!windows_.IsLive(window)) Violation(Problem(windows_, window, "destroyed"));
  return dc;
}

void RecordingSystem::ReleaseDC(WindowId window, DcId dc) {
  Record(record::ReleaseDC{window, dc});
  const DcState* state = UsableDc(dc);
  if (state == nullptr) return;
  // Naming the wrong window is reported, but the context is released all the same, so it does not
  // show up again as a leak.
  if (state->Window != window) {
    Violation(HandleName(dc) + " belongs to " + HandleName(state->Window) + ", not " +
              HandleName(window));
  }
  dcs_.Remove(dc);
}

void RecordingSystem::SetClipRects(DcId dc, std::span<const Rect> rects) {
  // The rectangles are copied because the record outlives the caller's span.
  Record(record::SetClipRects{dc, std::vector<Rect>(rects.begin(), rects.end())});
  // Called only for the violation it may record; the clip itself is not kept in the context's
  // state.
  UsableDc(dc);
}

// --- pens and brushes ----------------------------------------------------------

PenId RecordingSystem::CreatePen(const LogPen& pen) {
  const PenId id = pens_.Add();
  Record(record::CreatePen{pen, id});
  return id;
}

BrushId RecordingSystem::CreateBrush(const LogBrush& brush) {
  const BrushId id = brushes_.Add();
  Record(record::CreateBrush{brush, id});
  return id;
}

void RecordingSystem::SelectPen(DcId dc, PenId pen) {
  Record(record::SelectPen{dc, pen});
  DcState* state = UsableDc(dc);
  // The context was checked first, so a call with a dead context and a dead pen reports both
  // faults. A dead pen is not selected: the context keeps the one it had, and later drawing is
  // judged by that.
  if (pen != PenId::Stock && !pens_.IsLive(pen)) {
    Violation(Problem(pens_, pen, "deleted"));
  } else if (state != nullptr) {
    state->Pen = pen;
  }
}

void RecordingSystem::SelectBrush(DcId dc, BrushId brush) {
  Record(record::SelectBrush{dc, brush});
  DcState* state = UsableDc(dc);
  if (brush != BrushId::Stock && !brushes_.IsLive(brush)) {
    Violation(Problem(brushes_, brush, "deleted"));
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
  // Problem gives an empty string for a live pen and Violation ignores it, so no test is needed
  // here.
  Violation(Problem(pens_, pen, "deleted"));
  // Each live context that holds the pen adds its own line: a pen selected in dc1 and dc2 gives
  // two violations.
  dcs_.ForEach([&](DcId dc, const DcState& state) {
    if (state.Pen == pen) Violation(HandleName(pen) + " is still selected in " + HandleName(dc));
  });
  pens_.Remove(pen);
}

void RecordingSystem::DeleteBrush(BrushId brush) {
  Record(record::DeleteBrush{brush});
  if (brush == BrushId::Stock) {
    Violation("the stock brush cannot be deleted");
    return;
  }
  Violation(Problem(brushes_, brush, "deleted"));
  // Contexts keep the brush in their state after this, which is how CheckDrawing can later name it
  // as deleted.
  dcs_.ForEach([&](DcId dc, const DcState& state) {
    if (state.Brush == brush) {
      Violation(HandleName(brush) + " is still selected in " + HandleName(dc));
    }
  });
  brushes_.Remove(brush);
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
  // Moving draws nothing, so only the context is checked and a deleted pen goes unreported until a
  // line is drawn.
  if (DcState* state = UsableDc(dc)) state->Current = Point{x, y};
}

void RecordingSystem::LineTo(DcId dc, int x, int y) {
  Record(record::LineTo{dc, x, y});
  // A line uses the pen but not the brush, so a deleted brush in the context is no fault here.
  CheckDrawing(dc, true, false);
  // Looks the context up directly, because CheckDrawing has already reported a dead one and
  // UsableDc would add the same violation twice. The position moves even when the pen was dead.
  if (DcState* state = dcs_.Find(dc)) state->Current = Point{x, y};
}

void RecordingSystem::FillRect(DcId dc, const Rect& box, Color colour) {
  Record(record::FillRect{dc, box, colour});
  // The colour comes with the call, so neither the selected pen nor the brush matters.
  CheckDrawing(dc, false, false);
}

// --- text ----------------------------------------------------------------------

int RecordingSystem::CellHeightOf(const LogFont& font) const {
  // Both measuring calls get their height here, so a test's override changes metrics and text
  // extents together.
  return CellHeight ? CellHeight(font) : FontPixelSize(font);
}

FontId RecordingSystem::CreateFont(const LogFont& font) {
  const FontId id = fonts_.Add(font);
  Record(record::CreateFont{font, id});
  return id;
}

void RecordingSystem::DeleteFont(FontId font) {
  Record(record::DeleteFont{font});
  Violation(Problem(fonts_, font, "deleted"));
  fonts_.Remove(font);
}

// A dead or unknown font measures as the default font, so the code under
// test goes on with sane numbers while the violation names the fault.
LogFont RecordingSystem::RequestOf(FontId font) const {
  // Returned by value, since the fallback is a temporary that a reference would outlive.
  const LogFont* request = fonts_.Find(font);
  return request != nullptr ? *request : LogFont{};
}

FontMetrics RecordingSystem::GetFontMetrics(FontId font) {
  // The answer is worked out first because the record includes it, and the font is checked last
  // because the violation belongs to that record.
  const LogFont request = RequestOf(font);
  FontMetrics metrics = ModelFontMetrics(request, CellHeightOf(request));
  Record(record::GetFontMetrics{font, metrics});
  Violation(Problem(fonts_, font, "deleted"));
  return metrics;
}

Size RecordingSystem::GetTextExtent(FontId font, std::string_view utf8) {
  const LogFont request = RequestOf(font);
  const Size extent = ModelTextExtent(CellHeightOf(request), utf8);
  Record(record::GetTextExtent{font, std::string(utf8), extent});
  Violation(Problem(fonts_, font, "deleted"));
  return extent;
}

void RecordingSystem::TextOut(DcId dc, FontId font, Color colour, Point at, std::string_view utf8) {
  Record(record::TextOut{dc, font, colour, at, std::string(utf8)});
  // Text takes its font and colour as arguments, so the selected pen and brush are not checked. A
  // dead context and a dead font each give a violation.
  CheckDrawing(dc, false, false);
  Violation(Problem(fonts_, font, "deleted"));
}

std::vector<MissingGlyph> RecordingSystem::CheckGlyphs(std::span<const FontText> texts) {
  std::vector<MissingGlyph> missing;
  // The hook is asked before recording, so the record holds both the texts and the answer.
  if (MissingGlyphs) missing = MissingGlyphs(texts);
  Record(record::CheckGlyphs{{texts.begin(), texts.end()}, missing});
  return missing;
}

}  // namespace sys::record
