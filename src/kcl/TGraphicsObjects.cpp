/*
 * Turns pen and brush values into system objects through the creating and deleting functions it
 * hands to the shared tables, and lets all registered canvases give up their device contexts
 * together.
 */
#include "kcl/TGraphicsObjects.h"

#include <algorithm>

#include "kcl/TCanvas.h"

namespace kcl {

sys::Color ColorToRGB(sys::System& system, TColor colour) {
  // Without the flag the value already is a plain colour; with it, the low byte is the index of a
  // system colour.
  if ((colour & kSystemColorFlag) == 0) return colour;
  return system.GetSysColor(static_cast<sys::SysColor>(colour & 0xFF));
}

TGraphicsObjects::TGraphicsObjects(sys::System& system)
    : System_(system),
      Pens_(
          [&system](const TPenData& pen) {
            // The system colour is looked up when the pen is made, while the table's key keeps the
            // unresolved value.
            return system.CreatePen(
                {sys::PenStyle::Solid, pen.Width, ColorToRGB(system, pen.Color)});
          },
          [&system](sys::PenId pen) { system.DeletePen(pen); }),
      Brushes_(
          [&system](const TBrushData& brush) {
            const auto style =
                brush.Style == bsClear ? sys::BrushStyle::Clear : sys::BrushStyle::Solid;
            return system.CreateBrush({style, ColorToRGB(system, brush.Color)});
          },
          [&system](sys::BrushId brush) { system.DeleteBrush(brush); }) {}

}  // namespace kcl

namespace kcl {

void TGraphicsObjects::RemoveCanvas(TCanvas* canvas) {
  Canvases_.erase(std::remove(Canvases_.begin(), Canvases_.end(), canvas), Canvases_.end());
}

void TGraphicsObjects::FreeDeviceContexts() {
  // FreeHandle must not add or remove canvases, which would invalidate this loop.
  for (TCanvas* canvas : Canvases_) canvas->FreeHandle();
}

}  // namespace kcl
