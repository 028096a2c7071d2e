// The Debian package that cpack makes of this build tree: its dependencies
// cover every shared library its programs link, lintian finds nothing wrong
// with it, and it installs into /usr with apt-get, runs from there and is
// removed again with nothing left behind.
//
// Installing changes the whole machine, so the build registers these tests
// only in a tree without sanitizers (a package of a sanitizer build is not
// one anyone installs), and the install test holds a lock that every build
// tree on the machine shares while it installs, runs and removes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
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

// One installer at a time on this machine, whichever build tree runs it:
// flock on a file every tree names, waited for within a bound.
class MachineLock {
 public:
  MachineLock() : fd_(open(kPath, O_RDONLY | O_CREAT | O_CLOEXEC, 0666)) {}
  ~MachineLock() {
    if (fd_ >= 0) close(fd_);  // releases the lock
  }
  MachineLock(const MachineLock&) = delete;
  MachineLock& operator=(const MachineLock&) = delete;

  bool Acquire(std::chrono::seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (fd_ >= 0 && flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(100ms);
    }
    return fd_ >= 0;
  }
  static constexpr const char* kPath = "/tmp/kolmira-package-test.lock";

 private:
  int fd_;
};

bool Exists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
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

class PackageInstallTest : public PackageTest {
 protected:
  void TearDown() override {
    // Whatever failed on the way, the package does not stay installed.
    if (installing_) RunTool(AptGet({"purge", "kolmira"}));
  }

  Command AptGet(const Command& arguments) const {
    Command argv = root_;
    for (const char* word : {"env", "DEBIAN_FRONTEND=noninteractive", "apt-get", "-y", "-o",
                             "DPkg::Lock::Timeout=300"}) {
      argv.push_back(word);
    }
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
  }
  static bool Installed() {
    const Command query{"dpkg-query", "--show", "--showformat=${Status}", "kolmira"};
    return RunTool(query).output == "install ok installed";
  }

  Command root_;
  // A member, so that it is released only after TearDown's purge.
  MachineLock lock_;
  bool installing_ = false;
};

TEST_F(PackageInstallTest, InstallsRunsAndIsRemovedWithNothingLeftBehind) {
  const std::optional<Command> root = RootPrefix();
  if (!root) GTEST_SKIP() << "installing into /usr needs root or sudo without a password";
  root_ = *root;
  ASSERT_TRUE(lock_.Acquire(600s))
      << "another test kept " << MachineLock::kPath << " locked for 10 minutes";
  // The package's files must be new here: this test removes them again.
  ASSERT_FALSE(Installed()) << "kolmira is installed already; remove it first "
                               "(apt-get remove kolmira)";
  const std::vector<std::string> files = Files();
  for (const std::string& file : files) ASSERT_FALSE(Exists(file)) << file << " exists already";

  installing_ = true;
  const Command install = AptGet({"install", Deb()});
  const ToolResult installed = RunTool(install);
  ASSERT_EQ(installed.status, 0) << Describe(install, installed);
  ASSERT_TRUE(Installed());
  const std::string listed = RunTool({"dpkg", "--listfiles", "kolmira"}).output;
  for (const std::string& file : files) {
    EXPECT_NE(listed.find(file + "\n"), std::string::npos) << file << " is not in dpkg's list";
    EXPECT_TRUE(Exists(file)) << file << " is not installed";
  }

  {
    testx::XServer server(false);
    testx::Program runner({.display = server.Display(),
                           .arguments = {"--runs", "1"},
                           .executable = "/usr/bin/kolmira-bench"});
    EXPECT_EQ(runner.WaitExit(120s), 0) << runner.Stderr();
    EXPECT_NE(runner.Stdout().find("\nKolmira score: "), std::string::npos) << runner.Stdout();
  }

  const Command remove = AptGet({"remove", "kolmira"});
  const ToolResult removed = RunTool(remove);
  ASSERT_EQ(removed.status, 0) << Describe(remove, removed);
  const ToolResult list = RunTool({"dpkg", "--listfiles", "kolmira"});
  EXPECT_NE(list.status, 0) << "dpkg still lists files:\n" << list.output;
  for (const std::string& file : files) EXPECT_FALSE(Exists(file)) << file << " is left behind";
  EXPECT_FALSE(Exists("/usr/share/doc/kolmira")) << "the package's own directory is left behind";
}

}  // namespace
}  // namespace kolmira_x11_test
