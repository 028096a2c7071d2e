// The form's paint model: marked areas, painted when the queue is empty.
#include "kcl/TApplication.h"
#include "kcl/TForm.h"
#include "kcl/TLabel.h"

namespace kcl {

void TForm::InvalidateRect(const TRect& area, bool erase) {
  if (!HandleAllocated()) return;
  TRect clipped;
  if (!Intersect(area, {0, 0, ClientWidth_, ClientHeight_}, clipped)) return;
  for (TMark& mark : Marks_) {
    if (mark.Area == clipped) {
      mark.Erase = mark.Erase || erase;
      return;
    }
  }
  Marks_.push_back({clipped, erase});
}

void TForm::Invalidate() { InvalidateRect({0, 0, ClientWidth_, ClientHeight_}, true); }

bool TForm::PaintIsPending() const { return !Marks_.empty(); }

void TForm::PaintMarked() {
  if (Marks_.empty()) return;
  const std::vector<TMark> marks = std::move(Marks_);
  Marks_.clear();
  TCanvas canvas(Application().Graphics(), Handle_);
  canvas.Brush.SetColor(Color_);
  std::vector<TRect> areas;
  for (const TMark& mark : marks) {
    if (mark.Erase) canvas.FillRect(mark.Area);
    areas.push_back(mark.Area);
  }
  PaintLabels(canvas, areas);
  canvas.SetClipRects({});
  Paint(canvas);
}

// Labels are not windows: the form paints them, in component order, each
// clipped to the part of its rectangle that was marked.
void TForm::PaintLabels(TCanvas& canvas, const std::vector<TRect>& marked) {
  std::vector<TRect> clip;
  for (std::size_t i = 0; i < ComponentCount(); ++i) {
    auto* label = dynamic_cast<TLabel*>(Components(i));
    if (label == nullptr || label->Width() <= 0 || label->Height() <= 0) continue;
    clip.clear();
    for (const TRect& area : marked) {
      TRect part;
      if (Intersect(area, label->BoundsRect(), part)) clip.push_back(part);
    }
    if (clip.empty()) continue;
    canvas.SetClipRects(clip);
    label->Paint(canvas);
  }
}

}  // namespace kcl
