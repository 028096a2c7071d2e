// The main window hands every text it shows, with its font, to the system's
// glyph check once it is made, so a machine without a font for them says so.
#include <gtest/gtest.h>

#include <vector>

#include "kcl/TApplication.h"
#include "system/ForwardingSystem.h"
#include "system/record/RecordingSystem.h"
#include "ui/ProgramResources.h"
#include "ui/Unit1.h"

namespace {

class GlyphCheckSpy : public sys::ForwardingSystem {
 public:
  using ForwardingSystem::ForwardingSystem;
  void CheckGlyphs(std::span<const sys::FontText> texts) override {
    Calls.emplace_back(texts.begin(), texts.end());
  }
  std::vector<std::vector<sys::FontText>> Calls;
};

TEST(MainWindow, HandsItsTextsWithTheirFontsToTheGlyphCheckOnceWhenMade) {
  sys::record::RecordingSystem fake;
  GlyphCheckSpy spy(fake);
  {
    kcl::TApplication application(spy, EmbeddedResources());
    application.CreateForm(Unit1::Test);
    const std::string face = "ＭＳ Ｐゴシック";
    const std::vector<sys::FontText> expected = {
        {{face, -37}, "スタート"},
        {{face, -64}, "押すべし"},
        {{face, -64}, "↓"},
        {{face, -16}, "Kolmira"},
        {{face, -16}, "Version 1.00"},
        {{face, -16, true}, Unit1::Test->Label5->Caption()},
    };
    ASSERT_EQ(spy.Calls.size(), 1u);
    EXPECT_EQ(spy.Calls[0], expected);
    EXPECT_FALSE(Unit1::Test->Label5->Caption().empty());
  }
  Unit1::Test = nullptr;
}

}  // namespace
