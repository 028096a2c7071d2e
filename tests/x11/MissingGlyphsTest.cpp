// Without a font for the Japanese captions the program still starts, and
// says once, on standard error, which characters no font has and which
// Debian package has them.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <string>

#include "ShellFixture.h"
#include "harness/Spawn.h"

namespace kolmira_shell_test {
namespace {

constexpr const char* kLatinFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A fontconfig configuration of the test's own whose only font is DejaVu
// Sans, which has the arrow and the Latin texts but no Japanese.
class LatinOnlyFonts {
 public:
  LatinOnlyFonts() : dir_(testx::MakeTempDir("fonts")) {
    const std::string fonts = dir_ + "/fonts";
    if (mkdir(fonts.c_str(), 0700) != 0 ||
        symlink(kLatinFont, (fonts + "/DejaVuSans.ttf").c_str()) != 0) {
      throw std::runtime_error("cannot set up " + fonts);
    }
    std::ofstream(dir_ + "/fonts.conf") << "<?xml version=\"1.0\"?>\n"
                                        << "<fontconfig>\n"
                                        << "  <dir>" << fonts << "</dir>\n"
                                        << "  <cachedir>" << dir_ << "/cache</cachedir>\n"
                                        << "</fontconfig>\n";
  }
  ~LatinOnlyFonts() { testx::RemoveTempDir(dir_); }
  LatinOnlyFonts(const LatinOnlyFonts&) = delete;
  LatinOnlyFonts& operator=(const LatinOnlyFonts&) = delete;

  std::string Environment() const { return "FONTCONFIG_FILE=" + dir_ + "/fonts.conf"; }

 private:
  std::string dir_;
};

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
