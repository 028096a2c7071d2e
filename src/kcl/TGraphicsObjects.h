// The process-wide tables of shared pens and brushes, and how a pen or brush
// value becomes a system object.
#pragma once

#include <compare>
#include <vector>

#include "kcl/Graphics.h"
#include "kcl/TSharedObjects.h"
#include "system/System.h"

namespace kcl {

enum TBrushStyle { bsSolid, bsClear };

struct TPenData {
  int Width = 1;
  TColor Color = clBlack;
  auto operator<=>(const TPenData&) const = default;
};

struct TBrushData {
  TBrushStyle Style = bsSolid;
  TColor Color = clWhite;
  auto operator<=>(const TBrushData&) const = default;
};

// Resolves system colours (top bit set) to plain ones.
sys::Color ColorToRGB(sys::System& system, TColor colour);

class TCanvas;

class TGraphicsObjects {
 public:
  explicit TGraphicsObjects(sys::System& system);

  sys::System& System() { return System_; }
  TSharedObjects<TPenData, sys::PenId>& Pens() { return Pens_; }
  TSharedObjects<TBrushData, sys::BrushId>& Brushes() { return Brushes_; }

  // Every live canvas registers here so the end of a message's handling can
  // give back all device contexts at once.
  void AddCanvas(TCanvas* canvas) { Canvases_.push_back(canvas); }
  void RemoveCanvas(TCanvas* canvas);
  void FreeDeviceContexts();

 private:
  sys::System& System_;
  TSharedObjects<TPenData, sys::PenId> Pens_;
  TSharedObjects<TBrushData, sys::BrushId> Brushes_;
  std::vector<TCanvas*> Canvases_;
};

}  // namespace kcl
