// The glyph check: the main window hands every text it shows, with its font,
// to the system once it is made; the characters the system finds no font
// for are told to the program once each, and the program's line names them,
// the face that stands in and the package to install.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "kcl/TApplication.h"
#include "system/record/RecordingSystem.h"
#include "ui/MissingGlyphs.h"
#include "ui/ProgramResources.h"
#include "ui/Unit1.h"

namespace {

namespace rec = sys::record;

TEST(MainWindow, HandsItsTextsWithTheirFontsToTheGlyphCheckOnceWhenMade) {
  rec::RecordingSystem fake;
  {
    kcl::TApplication application(fake, EmbeddedResources());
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
    const auto checks = fake.All<rec::CheckGlyphs>();
    ASSERT_EQ(checks.size(), 1u);
    ASSERT_EQ(checks[0].Texts.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
      const sys::FontText& text = checks[0].Texts[i];
      EXPECT_EQ(text.Text,
                expected[i].text != nullptr ? expected[i].text : Unit1::Test->Label5->Caption());
      EXPECT_EQ(text.Font.Family, "ＭＳ Ｐゴシック") << i;
      EXPECT_EQ(text.Font.Height, expected[i].height) << i;
      EXPECT_EQ(text.Font.Bold, expected[i].bold) << i;
    }
    EXPECT_FALSE(Unit1::Test->Label5->Caption().empty());
  }
}

// A system whose fonts have ASCII only: every other character of the texts
// is missing, each once, in the order it first appears, in "Stand-in Sans".
std::vector<sys::MissingGlyph> AsciiOnly(std::span<const sys::FontText> texts) {
  std::vector<sys::MissingGlyph> missing;
  auto known = [&](const std::string& c) {
    for (const sys::MissingGlyph& glyph : missing) {
      if (glyph.Character == c) return true;
    }
    return false;
  };
  for (const sys::FontText& text : texts) {
    for (std::size_t i = 0; i < text.Text.size();) {
      std::size_t length = 1;
      while (i + length < text.Text.size() && (text.Text[i + length] & 0xC0) == 0x80) ++length;
      const std::string c = text.Text.substr(i, length);
      if (length > 1 && !known(c)) missing.push_back({c, "Stand-in Sans"});
      i += length;
    }
  }
  return missing;
}

TEST(MissingGlyphs, AreToldOnceEachAndNamedWithTheFirstNewOnesFace) {
  rec::RecordingSystem fake;
  fake.MissingGlyphs = AsciiOnly;
  std::vector<std::string> lines;
  {
    kcl::TApplication application(fake, EmbeddedResources());
    application.OnMissingGlyphs = [&](const std::vector<sys::MissingGlyph>& missing) {
      lines.push_back(Unit1::MissingGlyphsLine("kolmira", missing));
    };
    application.CreateForm(Unit1::Test);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0],
              "kolmira: no installed font has the characters \"スタート押すべし↓©\" (the best "
              "match, Stand-in Sans, shows them as empty boxes); install the Debian package "
              "fonts-horai-umefont")
        << "the credit line's ©";

    // A later form: what was told already is not told again, and the face
    // named is that of the first character not told before.
    application.NoteMissingGlyphs({{"↓", "Stand-in Sans"}, {"字", "Other Gothic"}});
    application.NoteMissingGlyphs({{"ス", "Stand-in Sans"}});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1],
              "kolmira: no installed font has the characters \"字\" (the best match, Other "
              "Gothic, shows them as empty boxes); install the Debian package "
              "fonts-horai-umefont");
  }
  Unit1::Test = nullptr;
}

TEST(MissingGlyphs, AFaceFontconfigDoesNotNameIsCalledAFontWithoutThem) {
  EXPECT_EQ(Unit1::MissingGlyphsLine("kolmira-bench", {{"字", ""}, {"型", "Named"}}),
            "kolmira-bench: no installed font has the characters \"字型\" (the best match, a font "
            "without them, shows them as empty boxes); install the Debian package "
            "fonts-horai-umefont");
}

}  // namespace
