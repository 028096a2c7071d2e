/*
 * Runs the program's event loop: each event is looked up in Windows_ by its window and handed to
 * the control registered there, and painting waits until the queue is empty. Terminated_ ends both
 * loops here, while ModalForm_ decides which input Dispatch lets through. Errors derived from
 * std::exception become a message box instead of leaving the loop. Device contexts are given back
 * after each dispatched event and each round of painting.
 */
#include "kcl/TApplication.h"

#include "kcl/TMessageBox.h"

namespace kcl {
namespace {

// Compiles only while every event alternative has a Window member.
sys::WindowId WindowOf(const sys::Event& event) {
  return std::visit([](const auto& e) { return e.Window; }, event);
}

bool IsInput(const sys::Event& event) {
  return std::holds_alternative<sys::PointerEvent>(event) ||
         std::holds_alternative<sys::KeyEvent>(event) ||
         std::holds_alternative<sys::CloseEvent>(event);
}

}  // namespace

TApplication::TApplication(sys::System& system, TResourceTable resources)
    : System_(system), Resources_(resources), Graphics_(system), Title_("kolmira") {
  PixelsPerInch_ = System_.GetScreenPixelsPerInch();
  Handle_ = System_.CreateAppWindow(Title_);
  // Without a "MAINICON" resource Icon_ stays None, and the destructor then skips DestroyIcon.
  if (const TResource* icon = FindResource(Resources_, "MAINICON")) {
    Icon_ = System_.LoadIcon(icon->Name, icon->Data);
    System_.SetWindowIcon(Handle_, Icon_);
  }
}

TApplication::~TApplication() {
  // The newest first, each variable cleared once its form is gone.
  while (!Forms_.empty()) {
    // Taken out of Forms_ before it is destroyed, so code run by the form's destructor no longer
    // finds it in the list.
    TOwnedForm owned = std::move(Forms_.back());
    Forms_.pop_back();
    owned.Form.reset();
    owned.Forget();
  }
  System_.DestroyWindow(Handle_);
  if (Icon_ != sys::IconId::None) System_.DestroyIcon(Icon_);
}

void TApplication::SetTitle(const std::string& title) {
  if (title == Title_) return;
  Title_ = title;
  System_.SetWindowText(Handle_, Title_);
}

void TApplication::NoteMissingGlyphs(const std::vector<sys::MissingGlyph>& missing) {
  if (!OnMissingGlyphs) return;
  std::vector<sys::MissingGlyph> news;
  for (const sys::MissingGlyph& glyph : missing) {
    // insert reports true only for a new character, so repeats within one list are dropped as
    // well.
    if (ToldGlyphs_.insert(glyph.Character).second) news.push_back(glyph);
  }
  if (!news.empty()) OnMissingGlyphs(news);
}

void TApplication::AdoptForm(std::unique_ptr<TForm> form, std::function<void()> forget) {
  // The first form adopted becomes the main form. CreateForm adopts only after Create has
  // succeeded, so a form that failed to build never takes this place.
  if (MainForm_ == nullptr) MainForm_ = form.get();
  Forms_.push_back({std::move(form), std::move(forget)});
}

void TApplication::Run() {
  if (MainForm_ == nullptr) return;
  MainForm_->Show();
  while (!Terminated_) HandleMessage();
}

void TApplication::HandleMessage() {
  sys::Event event;
  if (System_.PeekEvent(event)) {
    Dispatch(event);
    Graphics_.FreeDeviceContexts();
    return;
  }
  // Returns after painting rather than sleeping, so the queue is checked again first.
  if (PaintOne()) return;
  System_.WaitEvent();
}

bool TApplication::PaintPending() const {
  for (const auto& [window, control] : Windows_) {
    if (control->PaintIsPending()) return true;
  }
  return false;
}

void TApplication::ProcessMessages() {
  sys::Event event;
  while (!Terminated_) {
    if (System_.PeekEvent(event)) {
      Dispatch(event);
      Graphics_.FreeDeviceContexts();
    } else if (!PaintOne()) {
      // Reached only when the queue was empty and no window had marked areas.
      return;
    }
  }
}

void TApplication::Perform(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& error) {
    HandleException(error);
  }
  Graphics_.FreeDeviceContexts();
}

// Paints every window with marked areas; true if there was any.
bool TApplication::PaintOne() {
  bool painted = false;
  for (const auto& [window, control] : Windows_) {
    if (!control->PaintIsPending()) continue;
    control->PaintMarked();
    painted = true;
  }
  if (painted) Graphics_.FreeDeviceContexts();
  return painted;
}

bool TApplication::Blocked(const sys::Event& event, TWinControl* target) const {
  if (ModalForm_ == nullptr || !IsInput(event)) return false;
  // Input reaches the modal form itself and controls whose direct parent it is.
  return target != ModalForm_ && target->Parent() != ModalForm_;
}

void TApplication::Dispatch(const sys::Event& event) {
  // The program has nothing left to show: the loop ends, and the program
  // decides what that means (WindowLost tells it why).
  if (std::holds_alternative<sys::WindowLostEvent>(event)) {
    // Handled ahead of the lookup, so the loop ends even when the lost window has no entry in
    // Windows_.
    WindowLost_ = true;
    Terminate();
    return;
  }
  const auto found = Windows_.find(WindowOf(event));
  // An event whose window is no longer registered is dropped here.
  if (found == Windows_.end() || Blocked(event, found->second)) return;
  try {
    found->second->HandleEvent(event);
  } catch (const std::exception& error) {
    HandleException(error);
  }
}

void TApplication::HandleException(const std::exception& error) {
  MessageBox(std::string(error.what()) + ".", Title_);
}

void TApplication::MessageBox(const std::string& text, const std::string& caption) {
  TMessageForm box(*this, text, caption);
  box.ShowModal();
}

void TApplication::RegisterWindow(sys::WindowId window, TWinControl* control) {
  // Registering a window again replaces its control.
  Windows_[window] = control;
}

void TApplication::UnregisterWindow(sys::WindowId window) { Windows_.erase(window); }

}  // namespace kcl
