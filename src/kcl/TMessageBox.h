// The modal message box of the error report: a stop icon, the text, and one
// OK button. While it is open every other window of the application gets no
// input (it still paints); OK, Return, Space, Escape or its close box end it.
#pragma once

#include <string>
#include <vector>

#include "kcl/TButton.h"
#include "kcl/TForm.h"

namespace kcl {

class TMessageForm : public TForm {
 public:
  TMessageForm(TApplication& application, const std::string& text, const std::string& caption);
  [[nodiscard]] std::string_view ClassName() const override { return "TMessageForm"; }

  // Shows the box and runs the application's loop until it is closed.
  void ShowModal();

 protected:
  void Paint(TCanvas& canvas) override;
  void KeyEvent(const sys::KeyEvent& key) override;
  void CloseRequested() override { Done_ = true; }

 private:
  void Layout();
  static void PaintStopIcon(TCanvas& canvas);

  std::vector<std::string> Lines_;
  TButton* Ok_ = nullptr;
  int LineHeight_ = 0;
  sys::Point TextAt_;
  bool Done_ = false;
};

}  // namespace kcl
