// `cmake --install` into a fresh prefix: the programs, the desktop entry,
// the icon and the manual pages land where desktops and man look for them,
// each in a form its readers accept, and the installed runner runs. Run on
// this build tree, and (ReleaseTree.InstallsWhole) on the tree
// scripts/run.sh builds.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "harness/Program.h"
#include "harness/Spawn.h"
#include "harness/XServer.h"

namespace kolmira_x11_test {
namespace {

using namespace std::chrono_literals;

struct ToolResult {
  int status = -1;     // -1: it did not end in time
  std::string output;  // standard output and error
};

// Both streams share one log, which is read only after the tool has ended and before its directory
// is removed.
ToolResult RunTool(const std::vector<std::string>& argv) {
  const std::string dir = testx::MakeTempDir("tool");
  const std::string log = dir + "/output";
  testx::SpawnOptions options;
  options.argv = argv;
  options.stdoutPath = log;
  options.stderrPath = log;
  const pid_t pid = testx::Spawn(options);
  ToolResult result;
  const auto status = testx::WaitForExit(pid, 120s);
  // A tool that exits with 2 yields 2. One still running after 120 s is terminated first, and the
  // comma expression then yields -1.
  result.status = status ? *status : (testx::Terminate(pid, 1s), -1);
  result.output = testx::ReadFile(log);
  testx::RemoveTempDir(dir);
  return result;
}

class InstallTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    prefix_ = testx::MakeTempDir("install");
    install_ = RunTool({KOLMIRA_CMAKE_COMMAND, "--install", Tree(), "--prefix", prefix_});
  }
  static void TearDownTestSuite() { testx::RemoveTempDir(prefix_); }
  void SetUp() override {
    ASSERT_EQ(install_.status, 0) << "cmake --install failed:\n" << install_.output;
  }

  static std::string Installed(const std::string& path) { return prefix_ + "/" + path; }
  // This build tree, or the one KOLMIRA_INSTALL_TREE names (the tree
  // scripts/run.sh builds, made by a ctest fixture).
  static std::string Tree() {
    const char* tree = std::getenv("KOLMIRA_INSTALL_TREE");
    return tree != nullptr && *tree != '\0' ? tree : KOLMIRA_BUILD_DIR;
  }

 private:
  // Static because each test gets a fresh fixture object, while the prefix and the install result
  // must outlast them all.
  static inline std::string prefix_;
  static inline ToolResult install_;
};

TEST_F(InstallTest, PutsEachFileWhereDesktopsAndManLookForIt) {
  struct File {
    const char* path;
    bool executable;
  };
  for (const File& file :
       {File{"bin/kolmira", true}, File{"bin/kolmira-bench", true},
        File{"share/applications/kolmira.desktop", false},
        File{"share/icons/hicolor/32x32/apps/kolmira.png", false},
        File{"share/pixmaps/kolmira.xpm", false}, File{"share/man/man1/kolmira.1", false},
        File{"share/man/man1/kolmira-bench.1", false}}) {
    const std::string path = Installed(file.path);
    struct stat info {};
    // Needed beside the access check: a missing data file is not executable either, so that check
    // alone would pass it.
    EXPECT_EQ(stat(path.c_str(), &info), 0) << file.path << " is not installed";
    // Compared both ways: a program without its execute bit fails, and so does a data file that
    // has one.
    EXPECT_EQ(access(path.c_str(), X_OK) == 0, file.executable) << file.path;
  }
}

TEST_F(InstallTest, TheDesktopEntryIsValidAndStartsTheInstalledProgramWithItsIcon) {
  const std::string entry = Installed("share/applications/kolmira.desktop");
  const ToolResult validate = RunTool({"desktop-file-validate", entry});
  EXPECT_EQ(validate.status, 0) << validate.output;
  // The validator can print hints and still exit with 0.
  EXPECT_EQ(validate.output, "") << "hints or warnings";
  const std::string text = testx::ReadFile(entry);
  // The newlines on both sides pin the whole line, so "TryExec=kolmira" or "Exec=kolmira %f" would
  // not match.
  EXPECT_NE(text.find("\nExec=kolmira\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nIcon=kolmira\n"), std::string::npos) << text;
}

TEST_F(InstallTest, TheIconIsA32By32RgbaPng) {
  const std::string png = testx::ReadFile(Installed("share/icons/hicolor/32x32/apps/kolmira.png"));
  // 8 bytes of signature plus a 25-byte IHDR chunk (length 4, type 4, data 13, CRC 4) make 33.
  // Stopping here keeps the substr offsets below in range.
  ASSERT_GE(png.size(), 33u);
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  // Width and height, big-endian, then bit depth 8 and colour type 6 (RGBA).
  EXPECT_EQ(png.substr(16, 10), std::string("\0\0\0\x20\0\0\0\x20\x08\x06", 10));
}

TEST_F(InstallTest, TheManualPagesFormatWithoutWarnings) {
  for (const char* page : {"kolmira.1", "kolmira-bench.1"}) {
    // -ww turns on every warning and -z drops the formatted page, so whatever is captured is a
    // diagnostic.
    const ToolResult groff =
        RunTool({"groff", "-man", "-ww", "-z", Installed(std::string("share/man/man1/") + page)});
    EXPECT_EQ(groff.status, 0) << page << ": " << groff.output;
    EXPECT_EQ(groff.output, "") << page;
  }
}

TEST_F(InstallTest, TheInstalledRunnerRunsOnce) {
  testx::XServer server(false);
  // Declared after the server, so it is destroyed while its display still exists.
  testx::Program runner({.display = server.Display(),
                         .arguments = {"--runs", "1", "--warmup", "0"},
                         .executable = Installed("bin/kolmira-bench")});
  EXPECT_EQ(runner.WaitExit(120s), 0) << runner.Stderr();
  EXPECT_NE(runner.Stdout().find("tour"), std::string::npos) << runner.Stdout();
}

}  // namespace
}  // namespace kolmira_x11_test
