// TControl: a component with a place on a form (bounds in the form's client
// pixels), a caption and a font. Setting a property to the value it already
// has does nothing; real changes go to the virtual hooks, which decide what
// the system sees.
//
// Every control belongs to one application and reaches the system through
// it (System()): the application is the one holder of the system in the
// class library, and a control paints only through a canvas.
#pragma once

#include <string>

#include "kcl/Graphics.h"
#include "kcl/TComponent.h"
#include "kcl/TFont.h"

namespace kcl {

class TApplication;
class TForm;
class TPropertyValue;

class TControl : public TComponent {
 public:
  // `parent` is the form the control sits on; null for a form.
  TControl(TApplication& application, TForm* parent);

  [[nodiscard]] TApplication& Application() const { return Application_; }

  [[nodiscard]] int Left() const { return Left_; }
  [[nodiscard]] int Top() const { return Top_; }
  [[nodiscard]] int Width() const { return Width_; }
  [[nodiscard]] int Height() const { return Height_; }
  [[nodiscard]] TRect BoundsRect() const { return {Left_, Top_, Left_ + Width_, Top_ + Height_}; }
  void SetLeft(int left) { SetBounds(left, Top_, Width_, Height_); }
  void SetTop(int top) { SetBounds(Left_, top, Width_, Height_); }
  void SetWidth(int width) { SetBounds(Left_, Top_, width, Height_); }
  void SetHeight(int height) { SetBounds(Left_, Top_, Width_, height); }
  void SetBounds(int left, int top, int width, int height);

  [[nodiscard]] const std::string& Caption() const { return Caption_; }
  void SetCaption(const std::string& caption);

  TFont Font;
  [[nodiscard]] TForm* Parent() const { return Parent_; }

  // Applies one property of the design data; false if this class has no
  // property of that name.
  virtual bool SetDesignProperty(const TPropertyValue& value);
  // Multiplies edges and font size by m / d (rounded), as a form does when
  // the screen's text is larger or smaller than the design's.
  virtual void ScaleBy(int m, int d);

 protected:
  virtual void BoundsChanged(const TRect& old) { (void)old; }
  virtual void CaptionChanged() {}
  virtual void FontChanged() {}
  // Records bounds the system reports (the user or a window manager moved
  // the window): the system already knows, so no hook runs.
  void UpdateBounds(int left, int top, int width, int height);
  [[nodiscard]] sys::System& System() const;

 private:
  TApplication& Application_;
  TForm* Parent_;
  int Left_ = 0;
  int Top_ = 0;
  int Width_ = 0;
  int Height_ = 0;
  std::string Caption_;
};

}  // namespace kcl
