// The error report: an exception escaping a handler becomes a modal box
// with the message and a full stop, captioned with the application title;
// the other windows take no input until it is closed, then the loop goes on.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "TestApp.h"
#include "kcl/Exception.h"

namespace {

namespace rec = sys::record;
using testing_support::TTestApp;

// Closes the newest dialog box with Return whenever the loop would sleep.
void AnswerBoxesWithReturn(rec::RecordingSystem& fake) {
  fake.OnWait = [&fake] {
    for (const auto& top : fake.All<rec::CreateTopWindow>()) {
      if (top.Params.Kind == sys::WindowKind::ModalDialog && fake.Window(top.Result) != nullptr) {
        fake.PushEvent(sys::KeyEvent{top.Result, true, sys::Key::Return, 0});
      }
    }
  };
}

std::vector<std::string> TextsIn(const rec::RecordingSystem& fake, sys::WindowId window) {
  std::map<sys::DcId, sys::WindowId> owners;
  std::vector<std::string> texts;
  for (const rec::Call& call : fake.Calls) {
    if (const auto* dc = std::get_if<rec::GetDC>(&call)) owners[dc->Result] = dc->Window;
    if (const auto* text = std::get_if<rec::TextOut>(&call)) {
      if (owners[text->Dc] == window) texts.push_back(text->Text);
    }
  }
  return texts;
}

TEST(ErrorReport, ShowsTheMessageWithAFullStopAndBlocksTheMainWindowUntilClosed) {
  TTestApp app;
  app.Start();
  int clicks = 0;
  Unit1::Test->Button1->OnClick = [&clicks](kcl::TObject*) {
    ++clicks;
    throw kcl::Exception("Division by zero.");
  };
  AnswerBoxesWithReturn(app.Fake);
  const sys::WindowId main = app.MainWindow();
  const sys::WindowId button = app.ButtonWindow();
  app.Fake.PushEvent(sys::KeyEvent{main, true, sys::Key::Return, 0});
  // Queued behind the failing click: all of it must be ignored while the
  // box is open, except painting.
  app.Fake.PushEvent(sys::KeyEvent{main, true, sys::Key::Return, 0});
  app.Fake.PushEvent(sys::PointerEvent{button, sys::PointerAction::Press, {5, 5}, 1, 0});
  app.Fake.PushEvent(sys::PointerEvent{button, sys::PointerAction::Release, {5, 5}, 1, 0});
  app.Fake.PushEvent(sys::CloseEvent{main});
  app.Fake.PushEvent(sys::ExposeEvent{main, {0, 0, 10, 10}});
  app.RunUntilIdle();

  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(app.App->Terminated()) << "the close request came while the box was open";
  std::vector<rec::CreateTopWindow> boxes;
  for (const auto& top : app.Fake.All<rec::CreateTopWindow>()) {
    if (top.Params.Kind == sys::WindowKind::ModalDialog) boxes.push_back(top);
  }
  ASSERT_EQ(boxes.size(), 1U);
  EXPECT_EQ(boxes[0].Params.Caption, "Kolmira");
  EXPECT_EQ(boxes[0].Params.Owner, main);
  EXPECT_EQ(app.Fake.Window(boxes[0].Result), nullptr) << "closed and destroyed";
  const auto texts = TextsIn(app.Fake, boxes[0].Result);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Division by zero.."), texts.end());
  EXPECT_EQ(app.Fake.All<rec::SetForegroundWindow>().back().Window, main);

  // The loop goes on: the next press runs the handler again.
  app.Fake.PushEvent(sys::KeyEvent{main, true, sys::Key::Return, 0});
  app.RunUntilIdle();
  EXPECT_EQ(clicks, 2);
  EXPECT_TRUE(app.Fake.Violations.empty());
}

// The box's stop icon: a disc with a one-pixel maroon rim filled red, and a
// cross of two white lines three pixels wide, drawn with the library's
// shared pens and brushes, which are all let go when the box is closed.
TEST(ErrorReport, TheBoxDrawsItsStopIconAndLetsGoOfWhatItDrewWith) {
  TTestApp app;
  app.Start();
  app.RunUntilIdle();
  const std::string before = app.Fake.LiveObjects();
  AnswerBoxesWithReturn(app.Fake);
  const std::size_t mark = app.Fake.Mark();
  app.App->MessageBox("Stop.", "Kolmira");

  std::map<sys::PenId, sys::LogPen> pens;
  std::map<sys::BrushId, sys::LogBrush> brushes;
  sys::LogPen pen{};
  sys::LogBrush brush{};
  std::vector<std::string> shapes;
  for (const rec::Call& call : app.Fake.Since(mark)) {
    if (const auto* made = std::get_if<rec::CreatePen>(&call)) pens[made->Result] = made->Pen;
    if (const auto* made = std::get_if<rec::CreateBrush>(&call)) {
      brushes[made->Result] = made->Brush;
    }
    if (const auto* select = std::get_if<rec::SelectPen>(&call)) pen = pens[select->Pen];
    if (const auto* select = std::get_if<rec::SelectBrush>(&call)) brush = brushes[select->Brush];
    const auto* ellipse = std::get_if<rec::Ellipse>(&call);
    const auto* line = std::get_if<rec::LineTo>(&call);
    if (ellipse == nullptr && line == nullptr) continue;
    std::ostringstream shape;
    shape << (ellipse != nullptr ? "disc" : "line") << " pen " << pen.Width << " 0x" << std::hex
          << pen.Colour;
    if (ellipse != nullptr) shape << " brush 0x" << brush.Colour;
    shapes.push_back(shape.str());
  }
  EXPECT_EQ(shapes, (std::vector<std::string>{"disc pen 1 0x80 brush 0xff", "line pen 3 0xffffff",
                                              "line pen 3 0xffffff"}));
  EXPECT_EQ(app.Fake.LiveObjects(), before);
  EXPECT_TRUE(app.Fake.Violations.empty()) << app.Fake.Violations.front();
}

class TFailingForm : public kcl::TForm {
 public:
  using kcl::TForm::TForm;
  [[nodiscard]] std::string_view ClassName() const override { return "TFailing"; }
  kcl::TLabel* Label1 = nullptr;
  void FormCreate(kcl::TObject*) {
    Label1->SetCaption("before");
    throw kcl::Exception("Cannot create");
  }

 protected:
  kcl::TPublished Published() override {
    return {{kcl::PublishField("Label1", Label1)},
            {kcl::PublishMethod("FormCreate", this, &TFailingForm::FormCreate)}};
  }
};

TEST(ErrorReport, AFailingCreationHandlerIsReportedAndCreationGoesOn) {
  const std::string design = R"({"name": "Failing", "class": "TFailing",
    "properties": {"ClientWidth": 100, "ClientHeight": 50, "OnCreate": "FormCreate"},
    "components": [{"name": "Label1", "class": "TLabel", "properties": {"Width": 40}}]})";
  const kcl::TResource resource{"TFAILING", design};
  const std::array<const kcl::TResource*, 1> table{&resource};
  TTestApp app(table);
  AnswerBoxesWithReturn(app.Fake);
  TFailingForm* form = nullptr;
  app.App->CreateForm(form);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(app.App->MainForm(), form);
  EXPECT_EQ(form->Label1->Caption(), "before");
  const auto tops = app.Fake.All<rec::CreateTopWindow>();
  ASSERT_EQ(tops.size(), 2U);
  EXPECT_EQ(tops[1].Params.Kind, sys::WindowKind::ModalDialog);
  const auto texts = TextsIn(app.Fake, tops[1].Result);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Cannot create."), texts.end());
}

}  // namespace
