// TApplication: the program's one application object.
//
// It owns the application window (never shown: the group leader that
// carries the title and icon for task bars), the forms, the shared pens and
// brushes, and the event loop. The loop takes one event at a time and
// dispatches it to its window; when the queue is empty it paints what was
// marked and then sleeps until the next event. It never polls.
//
// An exception that escapes an event handler is caught where the event is
// dispatched and reported in a modal error box; the loop goes on. A window
// of the application destroyed by another client ends the loop.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "kcl/Resources.h"
#include "kcl/TForm.h"
#include "kcl/TGraphicsObjects.h"

namespace kcl {

class TApplication {
 public:
  // Makes the application window and loads the icon "MAINICON" from
  // `resources`.
  TApplication(sys::System& system, TResourceTable resources);
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;
  ~TApplication();

  // Start-up reads as the program was designed: Initialize, CreateForm,
  // Run. Everything Initialize stood for (the application window, the icon,
  // the screen's density) is done by the constructor already, so it does
  // nothing.
  void Initialize() {}
  void SetTitle(const std::string& title);

  // Allocates a form, stores it in `ref` before anything else runs (so its
  // handlers can reach it), then builds it from its design data. If that
  // fails `ref` is set back to null, the form is freed and the error leaves.
  // The application owns the form from then on, and sets `ref` back to null
  // when it frees it: a form variable never outlives its form.
  template <class T>
  void CreateForm(T*& ref) {
    auto form = std::make_unique<T>(*this);
    ref = form.get();
    try {
      form->Create();
    } catch (...) {
      ref = nullptr;
      throw;
    }
    AdoptForm(std::move(form), [&ref] { ref = nullptr; });
  }

  // Shows the main form and runs the loop until Terminate.
  void Run();
  // Handles one event, or paints, or sleeps until an event arrives.
  void HandleMessage();
  // Handles every queued event and paints what is marked, without sleeping.
  void ProcessMessages();
  // Runs `action` the way an event handler runs: an exception is reported
  // in the error box, and the device contexts are given back afterwards.
  void Perform(const std::function<void()>& action);
  // True while some window has areas marked for repainting.
  [[nodiscard]] bool PaintPending() const;
  void Terminate() { Terminated_ = true; }
  [[nodiscard]] bool Terminated() const { return Terminated_; }
  // Whether the loop was ended because another client destroyed one of the
  // application's windows (a form, a control's window, or the application
  // window, which names the program to the desktop). The program has lost
  // what it shows; a modal box's loop ends too.
  [[nodiscard]] bool WindowLost() const { return WindowLost_; }

  // Told of the characters a form shows that no installed font has, as the
  // system's glyph check finds them when each form is made, each character
  // once in the application's life; the program says so to the user. While
  // unset, nothing is said and nothing counts as told.
  std::function<void(const std::vector<sys::MissingGlyph>&)> OnMissingGlyphs;
  // Hands the characters in `missing` not told before to OnMissingGlyphs.
  void NoteMissingGlyphs(const std::vector<sys::MissingGlyph>& missing);

  // Shows the error report box for `error`: its message and a full stop.
  void HandleException(const std::exception& error);
  // Shows a modal box with one OK button; returns when it is closed.
  void MessageBox(const std::string& text, const std::string& caption);

  [[nodiscard]] TForm* MainForm() const { return MainForm_; }
  [[nodiscard]] sys::WindowId Handle() const { return Handle_; }
  [[nodiscard]] sys::IconId Icon() const { return Icon_; }
  [[nodiscard]] int PixelsPerInch() const { return PixelsPerInch_; }
  [[nodiscard]] TResourceTable Resources() const { return Resources_; }
  sys::System& System() { return System_; }
  // The millisecond tick, read once the display has carried out everything
  // sent so far.
  std::uint32_t GetTickCount() { return System_.GetTickCount(); }
  TGraphicsObjects& Graphics() { return Graphics_; }

  // The window calls that move or resize a window. The platform answers
  // each at once with a message to the window, handled before the call
  // returns, and like every dispatched message's its handling ends by giving
  // back every canvas's device context (so the run's first move releases the
  // context its drawing phases used). The class library makes these calls
  // only through here; its other window calls set a window's text, icon,
  // background or visibility and leave contexts held.
  void SetWindowPos(sys::WindowId window, sys::Point outer) {
    System_.SetWindowPos(window, outer);
    Graphics_.FreeDeviceContexts();
  }
  void SetClientSize(sys::WindowId window, sys::Size client) {
    System_.SetClientSize(window, client);
    Graphics_.FreeDeviceContexts();
  }
  void MoveChildWindow(sys::WindowId window, const sys::Rect& bounds) {
    System_.MoveChildWindow(window, bounds);
    Graphics_.FreeDeviceContexts();
  }

  void RegisterWindow(sys::WindowId window, TWinControl* control);
  void UnregisterWindow(sys::WindowId window);
  // While a modal form runs, input for every other window is dropped.
  void SetModalForm(TForm* form) { ModalForm_ = form; }
  [[nodiscard]] TForm* ModalForm() const { return ModalForm_; }

 private:
  void AdoptForm(std::unique_ptr<TForm> form, std::function<void()> forget);
  void Dispatch(const sys::Event& event);
  bool Blocked(const sys::Event& event, TWinControl* target) const;
  bool PaintOne();

  sys::System& System_;
  TResourceTable Resources_;
  TGraphicsObjects Graphics_;
  sys::WindowId Handle_ = sys::WindowId::None;
  sys::IconId Icon_ = sys::IconId::None;
  int PixelsPerInch_ = 96;
  std::string Title_;
  struct TOwnedForm {
    std::unique_ptr<TForm> Form;
    std::function<void()> Forget;  // nulls the variable CreateForm filled
  };
  std::vector<TOwnedForm> Forms_;
  TForm* MainForm_ = nullptr;
  TForm* ModalForm_ = nullptr;
  std::map<sys::WindowId, TWinControl*> Windows_;
  std::set<std::string> ToldGlyphs_;  // characters OnMissingGlyphs was told of
  bool Terminated_ = false;
  bool WindowLost_ = false;
};

}  // namespace kcl
