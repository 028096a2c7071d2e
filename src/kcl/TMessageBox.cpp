/*
 * Builds a small dialog in code instead of from design data, sizes it around its text, and runs it
 * modally. The constructor splits the text, creates the button and calls Layout, which fixes the
 * positions that Paint uses later. The button, the Escape key and a close request all just set
 * Done_; the loop in ShowModal notices it and takes the box down. Nothing sets Done_ back, so a
 * form object serves for one showing.
 */
#include "kcl/TMessageBox.h"

#include <algorithm>

#include "kcl/TApplication.h"
#include "kcl/TCanvas.h"

namespace kcl {
namespace {

constexpr int kMargin = 12;
constexpr int kIconSize = 32;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;

// There is at least one line, even for an empty text, and a final newline yields an empty last
// line: "a\nb\n" gives "a", "b" and "".
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return lines;
    start = end + 1;
  }
}

}  // namespace

TMessageForm::TMessageForm(TApplication& application, const std::string& text,
                           const std::string& caption)
    : TForm(application), Lines_(SplitLines(text)) {
  SetBorderStyle(bsDialog);
  SetCaption(caption);
  Font.SetColor(clBlack);
  Ok_ = AddControl(std::make_unique<TButton>(*this));
  Ok_->SetName("OK");
  Ok_->SetCaption("OK");
  Ok_->Font.SetColor(clBlack);
  Ok_->OnClick = [this](TObject*) { Done_ = true; };
  Layout();
}

void TMessageForm::Layout() {
  const sys::FontId font = Font.GetHandle();
  int textWidth = 0;
  LineHeight_ = System().GetFontMetrics(font).Height;
  for (const std::string& line : Lines_) {
    textWidth = std::max(textWidth, System().GetTextExtent(font, line).Width);
  }
  const int textHeight = LineHeight_ * static_cast<int>(Lines_.size());
  const int textLeft = kMargin * 2 + kIconSize;
  TextAt_ = {textLeft, kMargin + std::max(0, (kIconSize - textHeight) / 2)};
  const int width = std::max(textLeft + textWidth + kMargin * 2, kButtonWidth + kMargin * 4);
  const int body = std::max(kMargin + kIconSize, TextAt_.Y + textHeight);
  SetClientWidth(width);
  SetClientHeight(body + kMargin * 2 + kButtonHeight);
  Ok_->SetBounds((width - kButtonWidth) / 2, body + kMargin, kButtonWidth, kButtonHeight);
  const sys::Size screen = System().GetScreenSize();
  // A third of the spare screen height goes above the box, so it sits somewhat higher than the
  // middle.
  SetBounds((screen.Width - width) / 2, (screen.Height - ClientHeight()) / 3, 0, 0);
}

void TMessageForm::ShowModal() {
  TApplication& application = Application();
  CreateNew();
  ActiveControl = Ok_;
  Show();
  // The earlier modal form is remembered and put back after the loop, so one box can open over
  // another.
  TForm* previous = application.ModalForm();
  application.SetModalForm(this);
  while (!Done_ && !application.Terminated()) application.HandleMessage();
  application.SetModalForm(previous);
  System().ShowWindow(Handle(), sys::ShowCmd::Hide);
  // Focus goes back to the modal form underneath, or else to the main form, provided it has a
  // window.
  TForm* owner = previous != nullptr ? previous : application.MainForm();
  if (owner != nullptr && owner != this && owner->HandleAllocated()) {
    System().SetForegroundWindow(owner->Handle());
  }
}

void TMessageForm::KeyEvent(const sys::KeyEvent& key) {
  if (key.Press && key.Code == sys::Key::Escape) {
    Done_ = true;
    return;
  }
  TForm::KeyEvent(key);
}

void TMessageForm::Paint(TCanvas& canvas) {
  PaintStopIcon(canvas);
  for (std::size_t i = 0; i < Lines_.size(); ++i) {
    canvas.TextOut(Font, {TextAt_.X, TextAt_.Y + LineHeight_ * static_cast<int>(i)}, Lines_[i]);
  }
}

// The stop icon: a red disc with a maroon rim and a white cross.
void TMessageForm::PaintStopIcon(TCanvas& canvas) {
  const int l = kMargin;
  const int t = kMargin;
  canvas.Pen.SetWidth(1);
  canvas.Pen.SetColor(clMaroon);
  canvas.Brush.SetStyle(bsSolid);
  canvas.Brush.SetColor(clRed);
  canvas.Ellipse(l, t, l + kIconSize, t + kIconSize);
  canvas.Pen.SetWidth(3);
  canvas.Pen.SetColor(clWhite);
  // The strokes run from 10 to 22 in both directions, which centres the cross on 16, the middle of
  // the 32 pixel icon.
  canvas.MoveTo(l + 10, t + 10);
  canvas.LineTo(l + 22, t + 22);
  canvas.MoveTo(l + 22, t + 10);
  canvas.LineTo(l + 10, t + 22);
}

}  // namespace kcl
