// Without a font for the Japanese captions the program still starts, and
// says once, on standard error, which characters no font has and which
// Debian package has them.
#include <unistd.h>

#include <algorithm>
#include <string>

#include "LatinOnlyFonts.h"
#include "ShellFixture.h"

namespace kolmira_shell_test {
namespace {

using testx::kLatinFont;
using testx::LatinOnlyFonts;

TEST_F(ShellTest, WithoutAJapaneseFontItStartsAndNamesTheMissingCharactersOnce) {
  ASSERT_EQ(access(kLatinFont, R_OK), 0) << kLatinFont << " (fonts-dejavu-core) is not installed";
  LatinOnlyFonts fonts;
  StartServer(false);
  testx::Program& kolmira = Run({.environment = {fonts.Environment()}});
  const Xid main = WaitForMain(kolmira);
  ASSERT_NE(main, 0u);
  EXPECT_TRUE(kolmira.Running());

  const std::string errors = kolmira.Stderr();
  ASSERT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
  EXPECT_EQ(errors.rfind("kolmira: ", 0), 0u) << errors;
  // The prompt's and the button's characters, and nothing DejaVu Sans has.
  for (const char* character : {"押", "す", "べ", "し", "ス", "タ", "ー", "ト"}) {
    EXPECT_NE(errors.find(character), std::string::npos) << character << " in: " << errors;
  }
  EXPECT_EQ(errors.find("↓"), std::string::npos) << errors;
  EXPECT_NE(errors.find("fonts-horai-umefont"), std::string::npos) << errors;
}

TEST_F(ShellTest, WithTheInstalledFontsItSaysNothing) {
  StartServer(false);
  testx::Program& kolmira = Run();
  ASSERT_NE(WaitForMain(kolmira), 0u);
  EXPECT_EQ(kolmira.Stderr(), "");
}

}  // namespace
}  // namespace kolmira_shell_test
