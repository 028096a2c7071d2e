// The Debian package that cpack makes of this build tree: its dependencies
// cover every shared library its programs link, lintian finds nothing wrong
// with it, and it installs into /usr with apt-get, runs from there and is
// removed again with nothing left behind.
//
// The build registers these tests only in a tree without sanitizers (a
// package of a sanitizer build is not one anyone installs). The install
// test installs into a private view of the machine's root, never into the
// machine itself.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "harness/Program.h"
#include "harness/Spawn.h"
#include "harness/XServer.h"

namespace kolmira_x11_test {
namespace {

using namespace std::chrono_literals;
using Command = std::vector<std::string>;

struct ToolResult {
  int status = -1;  // -1: it did not end in time
  std::string output;
  std::string errors;
};

ToolResult RunTool(const Command& argv, std::chrono::milliseconds timeout = 300s) {
  const std::string dir = testx::MakeTempDir("tool");
  testx::SpawnOptions options;
  options.argv = argv;
  options.environment = {"LC_ALL=C"};
  options.stdoutPath = dir + "/stdout";
  options.stderrPath = dir + "/stderr";
  const pid_t pid = testx::Spawn(options);
  ToolResult result;
  const auto status = testx::WaitForExit(pid, timeout);
  result.status = status ? *status : (testx::Terminate(pid, 5s), -1);
  result.output = testx::ReadFile(options.stdoutPath);
  result.errors = testx::ReadFile(options.stderrPath);
  testx::RemoveTempDir(dir);
  return result;
}

std::string Describe(const Command& argv, const ToolResult& result) {
  std::string text;
  for (const std::string& word : argv) text += word + " ";
  return text + "exited with " + std::to_string(result.status) + "\n" + result.output +
         result.errors;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \n");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \n") - first + 1);
}

// The package names of a Depends field: alternatives and versions dropped.
std::set<std::string> PackageNames(const std::string& field) {
  std::set<std::string> names;
  const std::regex name(R"((?:^|[,|])\s*([a-z0-9][a-z0-9+.-]+))");
  for (std::sregex_iterator it(field.begin(), field.end(), name), end; it != end; ++it) {
    names.insert((*it)[1]);
  }
  return names;
}

// The packages that ship a file named `soname` (dpkg -S prints
// "libc6:amd64, other: /lib/x86_64-linux-gnu/libc.so.6").
std::set<std::string> OwnersOf(const std::string& soname) {
  std::set<std::string> owners;
  for (const std::string& line : Lines(RunTool({"dpkg", "-S", "*/" + soname}).output)) {
    std::istringstream packages(line.substr(0, line.find(": ")));
    for (std::string package; std::getline(packages >> std::ws, package, ',');) {
      owners.insert(package.substr(0, package.find(':')));
    }
  }
  return owners;
}

std::vector<std::string> NeededLibraries(const std::string& program) {
  std::vector<std::string> needed;
  const std::regex entry(R"(\(NEEDED\)\s+Shared library: \[([^\]]+)\])");
  std::smatch match;
  for (const std::string& line : Lines(RunTool({"readelf", "-d", program}).output)) {
    if (std::regex_search(line, match, entry)) needed.push_back(match[1]);
  }
  return needed;
}

// How this test gets root: none needed, sudo without a password, or not.
std::optional<Command> RootPrefix() {
  if (geteuid() == 0) return Command{};
  if (RunTool({"sudo", "-n", "true"}, 30s).status == 0) return Command{"sudo", "-n"};
  return std::nullopt;
}

class PackageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = testx::MakeTempDir("package");
    // apt-get reads a local package as its unprivileged user, _apt.
    chmod(dir_.c_str(), 0755);
    build_ = RunTool({KOLMIRA_CPACK_COMMAND, "-G", "DEB", "--config",
                      KOLMIRA_BUILD_DIR "/CPackConfig.cmake", "-B", dir_});
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      if (entry.path().extension() == ".deb") deb_ = entry.path();
    }
  }
  static void TearDownTestSuite() { testx::RemoveTempDir(dir_); }
  void SetUp() override {
    ASSERT_EQ(build_.status, 0) << "cpack failed:\n" << build_.output << build_.errors;
    ASSERT_NE(deb_, "") << "cpack made no .deb:\n" << build_.output;
  }

  static std::string Field(const std::string& name) {
    return Trimmed(RunTool({"dpkg-deb", "--field", deb_, name}).output);
  }
  // The package's regular files, as absolute paths.
  static std::vector<std::string> Files() {
    std::vector<std::string> files;
    for (const std::string& line : Lines(RunTool({"dpkg-deb", "--contents", deb_}).output)) {
      if (line.empty() || line[0] != '-') continue;
      files.push_back(line.substr(line.rfind(" ./") + 2));
    }
    return files;
  }
  static std::string Dir() { return dir_; }
  static std::string Deb() { return deb_; }

 private:
  static inline std::string dir_;
  static inline std::string deb_;
  static inline ToolResult build_;
};

TEST_F(PackageTest, ItsFieldsNameTheProjectAndEveryLibraryItsProgramsLink) {
  EXPECT_EQ(Field("Package"), "kolmira");
  EXPECT_EQ(Field("Version"), KOLMIRA_VERSION);
  EXPECT_EQ(Field("Architecture"), Trimmed(RunTool({"dpkg", "--print-architecture"}).output));
  EXPECT_TRUE(std::regex_match(Field("Maintainer"), std::regex(R"(.+ <[^ @]+@[^ @]+>)")))
      << Field("Maintainer");
  EXPECT_NE(Field("Description"), "");

  const std::string depends = Field("Depends");
  const std::set<std::string> names = PackageNames(depends);
  // The captions' font: no binary links it.
  EXPECT_EQ(names.count("fonts-horai-umefont"), 1u) << depends;

  const std::string unpacked = Dir() + "/unpacked";
  ASSERT_EQ(RunTool({"dpkg-deb", "--extract", Deb(), unpacked}).status, 0);
  for (const char* program : {"kolmira", "kolmira-bench"}) {
    const std::vector<std::string> needed = NeededLibraries(unpacked + "/usr/bin/" + program);
    EXPECT_FALSE(needed.empty()) << program;
    for (const std::string& soname : needed) {
      const std::set<std::string> owners = OwnersOf(soname);
      bool covered = false;
      for (const std::string& owner : owners) covered = covered || names.count(owner) > 0;
      EXPECT_TRUE(covered) << program << " links " << soname << ", which no package of Depends ("
                           << depends << ") ships";
    }
  }
}

TEST_F(PackageTest, LintianFindsNoErrorOrWarning) {
  const Command lintian{"lintian", "--fail-on", "error,warning", Deb()};
  const ToolResult result = RunTool(lintian);
  EXPECT_EQ(result.status, 0) << Describe(lintian, result);
  EXPECT_EQ(result.output, "") << "lintian's tags";
}

// The package is installed with apt-get, as a user would, but into a private
// copy-on-write view of this machine's root (x11/tools/overlay-root.sh): the
// real package, the real tools and the machine's own installed packages as
// its dependencies, and nothing of the machine itself changes, whether or
// not a kolmira package is installed on it. Each command below runs in that
// view.
class PackageInstallTest : public PackageTest {
 protected:
  void SetUp() override {
    PackageTest::SetUp();
    view_ = testx::MakeTempDir("package-root");
  }
  void TearDown() override {
    if (view_.empty()) return;
    Command remove = root_;
    for (const std::string& word : {std::string("rm"), std::string("-rf"), view_}) {
      remove.push_back(word);
    }
    RunTool(remove);
  }

  // `argv` run in the view, as root.
  Command InView(const Command& argv) const {
    Command command = root_;
    command.push_back(KOLMIRA_OVERLAY_ROOT);
    command.push_back(view_ + "/root");
    command.insert(command.end(), argv.begin(), argv.end());
    return command;
  }
  Command AptGet(const Command& arguments) const {
    Command argv{"env", "DEBIAN_FRONTEND=noninteractive", "apt-get", "-y",
                 "-o",  "DPkg::Lock::Timeout=300"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return InView(argv);
  }
  bool Installed() const {
    const Command query{"dpkg-query", "--show", "--showformat=${Status}", "kolmira"};
    return RunTool(InView(query)).output == "install ok installed";
  }
  bool ExistsInView(const std::string& path) const {
    return RunTool(InView({"test", "-e", path})).status == 0;
  }

  Command root_;

 private:
  std::string view_;
};

TEST_F(PackageInstallTest, InstallsRunsAndIsRemovedWithNothingLeftBehind) {
  const std::optional<Command> root = RootPrefix();
  if (!root) GTEST_SKIP() << "installing, even in a private view, needs root or sudo";
  root_ = *root;
  // A kolmira package of the machine's own is removed in the view only, so
  // that the files below are new there.
  if (Installed()) {
    const Command purge = AptGet({"purge", "kolmira"});
    const ToolResult purged = RunTool(purge);
    ASSERT_EQ(purged.status, 0) << Describe(purge, purged);
  }
  const std::vector<std::string> files = Files();
  for (const std::string& file : files) {
    ASSERT_FALSE(ExistsInView(file)) << file << " exists already";
  }

  const Command install = AptGet({"install", Deb()});
  const ToolResult installed = RunTool(install);
  ASSERT_EQ(installed.status, 0) << Describe(install, installed);
  ASSERT_TRUE(Installed());
  const std::string listed = RunTool(InView({"dpkg", "--listfiles", "kolmira"})).output;
  for (const std::string& file : files) {
    EXPECT_NE(listed.find(file + "\n"), std::string::npos) << file << " is not in dpkg's list";
    EXPECT_TRUE(ExistsInView(file)) << file << " is not installed";
  }

  {
    testx::XServer server(false);
    // sudo would drop the display and the history's isolation from the
    // environment, so they are passed on by name.
    const char* data = std::getenv("XDG_DATA_HOME");
    const Command run = InView({"env", "DISPLAY=" + server.Display(),
                                std::string("XDG_DATA_HOME=") + (data != nullptr ? data : ""),
                                "/usr/bin/kolmira-bench", "--runs", "1"});
    testx::Program runner({.display = server.Display(),
                           .arguments = Command(run.begin() + 1, run.end()),
                           .executable = run.front()});
    EXPECT_EQ(runner.WaitExit(120s), 0) << runner.Stderr();
    EXPECT_NE(runner.Stdout().find("\nKolmira score: "), std::string::npos) << runner.Stdout();
  }

  const Command remove = AptGet({"remove", "kolmira"});
  const ToolResult removed = RunTool(remove);
  ASSERT_EQ(removed.status, 0) << Describe(remove, removed);
  const ToolResult list = RunTool(InView({"dpkg", "--listfiles", "kolmira"}));
  EXPECT_NE(list.status, 0) << "dpkg still lists files:\n" << list.output;
  for (const std::string& file : files) {
    EXPECT_FALSE(ExistsInView(file)) << file << " is left behind";
  }
  EXPECT_FALSE(ExistsInView("/usr/share/doc/kolmira"))
      << "the package's own directory is left behind";
}

}  // namespace
}  // namespace kolmira_x11_test
