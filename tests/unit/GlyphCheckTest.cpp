// The main window hands every text it shows, with its font, to the system's
// glyph check once it is made, so a machine without a font for them says so.
#include <gtest/gtest.h>

#include <iterator>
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
    struct Expected {
      const char* text;
      int height;
      bool bold;
    };
    const Expected expected[] = {
        {"スタート", -37, false},
        {"押すべし", -64, false},
        {"↓", -64, false},
        {"Kolmira", -16, false},
        {"Version 1.00", -16, false},
        {nullptr, -16, true},  // the credit line
    };
    ASSERT_EQ(spy.Calls.size(), 1u);
    ASSERT_EQ(spy.Calls[0].size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
      const sys::FontText& text = spy.Calls[0][i];
      EXPECT_EQ(text.Text,
                expected[i].text != nullptr ? expected[i].text : Unit1::Test->Label5->Caption());
      EXPECT_EQ(text.Font.Family, "ＭＳ Ｐゴシック") << i;
      EXPECT_EQ(text.Font.Height, expected[i].height) << i;
      EXPECT_EQ(text.Font.Bold, expected[i].bold) << i;
    }
    EXPECT_FALSE(Unit1::Test->Label5->Caption().empty());
  }
}

}  // namespace
