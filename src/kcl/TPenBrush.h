// TPen and TBrush: a value (colour, width or style) that stands for a shared
// system object. Setting an attribute to the value it already has returns at
// once; a real change tells the owner first (OnChange, so a canvas can
// deselect the old object) and then moves to the table entry of the new
// value, deleting the old system object if this was its last holder.
#pragma once

#include <functional>

#include "kcl/TGraphicsObjects.h"

namespace kcl {

template <class Data, class Handle>
class TGraphicsObject {
 public:
  using TTable = TSharedObjects<Data, Handle>;

  TGraphicsObject(TTable& table, Data initial) : Table_(table), Entry_(table.Acquire(initial)) {}
  TGraphicsObject(const TGraphicsObject&) = delete;
  TGraphicsObject& operator=(const TGraphicsObject&) = delete;
  ~TGraphicsObject() { Table_.Release(Entry_); }

  // The system object of the current value, made now if nobody made it yet.
  Handle GetHandle() { return Table_.HandleOf(Entry_); }
  [[nodiscard]] const Data& Value() const { return *Entry_->Key; }
  std::function<void()> OnChange;

 protected:
  void Change(const Data& value) {
    if (OnChange) OnChange();
    auto* next = Table_.Acquire(value);
    Table_.Release(Entry_);
    Entry_ = next;
  }

 private:
  TTable& Table_;
  typename TTable::Entry* Entry_;
};

class TPen : public TGraphicsObject<TPenData, sys::PenId> {
 public:
  explicit TPen(TGraphicsObjects& objects) : TGraphicsObject(objects.Pens(), TPenData{}) {}

  [[nodiscard]] TColor Color() const { return Value().Color; }
  [[nodiscard]] int Width() const { return Value().Width; }
  void SetColor(TColor colour) {
    if (colour != Value().Color) Change({Value().Width, colour});
  }
  // A negative width is ignored; 0 and 1 both draw one pixel.
  void SetWidth(int width) {
    if (width >= 0 && width != Value().Width) Change({width, Value().Color});
  }
};

class TBrush : public TGraphicsObject<TBrushData, sys::BrushId> {
 public:
  explicit TBrush(TGraphicsObjects& objects) : TGraphicsObject(objects.Brushes(), TBrushData{}) {}

  [[nodiscard]] TColor Color() const { return Value().Color; }
  [[nodiscard]] TBrushStyle Style() const { return Value().Style; }
  void SetColor(TColor colour) {
    if (colour != Value().Color) Change({Value().Style, colour});
  }
  void SetStyle(TBrushStyle style) {
    if (style != Value().Style) Change({style, Value().Color});
  }
};

}  // namespace kcl
