// Without a font for the Japanese captions the program still starts, and
// says once, on standard error, which characters no font has and which
// Debian package has them.
#include <unistd.h>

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

  // The button's and the prompt's characters in the order the window shows
  // them, each once, and nothing DejaVu Sans has (the arrow, the ©).
  EXPECT_EQ(kolmira.Stderr(),
            "kolmira: no installed font has the characters \"スタート押すべし\" (the best match, "
            "DejaVu Sans, shows them as empty boxes); install the Debian package "
            "fonts-horai-umefont\n");
}

TEST_F(ShellTest, WithTheInstalledFontsItSaysNothing) {
  StartServer(false);
  testx::Program& kolmira = Run();
  ASSERT_NE(WaitForMain(kolmira), 0u);
  EXPECT_EQ(kolmira.Stderr(), "");
}

}  // namespace
}  // namespace kolmira_shell_test
