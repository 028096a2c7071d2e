// Where `compare --svg FILE` writes: a regular file is replaced whole by
// rename from a temporary file of a random name; a device, a FIFO or a
// descriptor link is written as it is; a link to a regular file is written
// through. Every case runs in a private directory, and checks that every
// file but the output is left as it was.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "CompareFixture.h"

namespace {

using testing::HasSubstr;
using testing::StartsWith;
using testx::CompareCommand;
using testx::Result;

namespace fs = std::filesystem;

std::string Slurp(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {(std::istreambuf_iterator<char>(file)), {}};
}

constexpr const char* kSvgStart = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ";

class CompareSvgTarget : public CompareCommand {
 protected:
  void SetUp() override {
    CompareCommand::SetUp();
    Base = Write("base.json", Result({60, 61, 62}));
  }
  int Svg(const std::string& target) { return Run({Base, Base, "--svg", target}); }
  // The names in the directory, so a temporary left behind shows.
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(Directory))
      names.insert(entry.path().filename().string());
    return names;
  }
  std::string Base;
};

TEST_F(CompareSvgTarget, ReplacesARegularFileWholeAndLeavesNoTemporary) {
  const std::string svg = Directory + "/runs.svg";
  const mode_t mask = umask(022);
  EXPECT_EQ(Svg(svg), 0) << Err.str();
  umask(mask);
  EXPECT_THAT(Slurp(svg), StartsWith(kSvgStart));
  EXPECT_EQ(fs::status(svg).permissions(), fs::perms(0644));
  ASSERT_EQ(chmod(svg.c_str(), 0640), 0);
  Write("runs.svg", std::string("old"));
  EXPECT_EQ(Svg(svg), 0) << Err.str();
  EXPECT_THAT(Slurp(svg), StartsWith(kSvgStart));
  EXPECT_EQ(fs::status(svg).permissions(), fs::perms(0640));  // the replaced file's mode
  EXPECT_EQ(Names(), (std::set<std::string>{"base.json", "runs.svg"}));
}

// The name an earlier version used for its temporary file, planted as a
// link to another file, is never followed; nor is any other name.
TEST_F(CompareSvgTarget, FollowsNoPlantedTemporaryName) {
  const std::string victim = Write("victim.txt", std::string("keep me"));
  const std::string svg = Directory + "/out.svg";
  fs::create_symlink(victim, svg + ".tmp");
  EXPECT_EQ(Svg(svg), 0) << Err.str();
  EXPECT_EQ(Slurp(victim), "keep me");
  EXPECT_TRUE(fs::is_symlink(svg + ".tmp"));
  EXPECT_THAT(Slurp(svg), StartsWith(kSvgStart));
  EXPECT_EQ(Names(), (std::set<std::string>{"base.json", "out.svg", "out.svg.tmp", "victim.txt"}));
}

TEST_F(CompareSvgTarget, WritesThroughALinkToARegularFile) {
  fs::create_directory(Directory + "/site");
  const std::string real = Write("site/real.svg", std::string("old"));
  const std::string link = Directory + "/link.svg";
  fs::create_symlink("site/real.svg", link);  // relative, as people make them
  EXPECT_EQ(Svg(link), 0) << Err.str();
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link), "site/real.svg");
  EXPECT_THAT(Slurp(real), StartsWith(kSvgStart));
  EXPECT_EQ(Names(), (std::set<std::string>{"base.json", "link.svg", "site"}));
  std::set<std::string> site;
  for (const auto& entry : fs::directory_iterator(Directory + "/site"))
    site.insert(entry.path().filename().string());
  EXPECT_EQ(site, (std::set<std::string>{"real.svg"}));
}

// A link to nothing would create a file wherever it points; it is refused.
TEST_F(CompareSvgTarget, RefusesALinkToNothing) {
  const std::string link = Directory + "/dangling.svg";
  fs::create_symlink(Directory + "/elsewhere.svg", link);
  EXPECT_EQ(Svg(link), 1);
  EXPECT_EQ(Err.str(), "kolmira-bench compare: " + link +
                           ": cannot be written (a symbolic link to a file that does not exist)\n");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(Names(), (std::set<std::string>{"base.json", "dangling.svg"}));
}

TEST_F(CompareSvgTarget, WritesAFifoAsItIs) {
  const std::string fifo = Directory + "/picture.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A reader that is there already; the small picture fits the pipe's
  // buffer, so the write needs no reading meanwhile.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(Svg(fifo), 0) << Err.str();
  std::string got(1 << 16, '\0');
  const ssize_t n = read(reader, got.data(), got.size());
  close(reader);
  got.resize(std::size_t(std::max<ssize_t>(n, 0)));
  EXPECT_THAT(got, StartsWith(kSvgStart));
  EXPECT_TRUE(fs::is_fifo(fifo));
}

// A descriptor link (what /dev/stdout leads to), made in the private
// directory: the output goes to the descriptor's file, after what is there,
// and neither the link nor the file is replaced.
TEST_F(CompareSvgTarget, WritesADescriptorLinkAsItIs) {
  const std::string captured = Write("captured.txt", std::string("the report\n"));
  struct stat before {};
  ASSERT_EQ(stat(captured.c_str(), &before), 0);
  const int fd = open(captured.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  const std::string link = Directory + "/stdout.svg";
  fs::create_symlink("/proc/self/fd/" + std::to_string(fd), link);
  EXPECT_EQ(Svg(link), 0) << Err.str();
  close(fd);
  EXPECT_TRUE(fs::is_symlink(link));
  struct stat after {};
  ASSERT_EQ(stat(captured.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_THAT(Slurp(captured), StartsWith(std::string("the report\n") + kSvgStart));
  EXPECT_EQ(Names(), (std::set<std::string>{"base.json", "captured.txt", "stdout.svg"}));
}

// Character devices made in the private directory (as root only): one that
// takes everything (as /dev/null) and one that is always full (as
// /dev/full), the latter giving one line and exit 1. Both stay devices.
TEST_F(CompareSvgTarget, WritesADeviceAsItIs) {
  if (geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
  const std::string null = Directory + "/null";
  const std::string full = Directory + "/full";
  ASSERT_EQ(mknod(null.c_str(), S_IFCHR | 0600, makedev(1, 3)), 0);
  ASSERT_EQ(mknod(full.c_str(), S_IFCHR | 0600, makedev(1, 7)), 0);
  EXPECT_EQ(Svg(null), 0) << Err.str();
  EXPECT_EQ(Svg(full), 1);
  EXPECT_EQ(Err.str(),
            "kolmira-bench compare: " + full + ": cannot be written (No space left on device)\n");
  for (const std::string& device : {null, full}) {
    struct stat status {};
    ASSERT_EQ(lstat(device.c_str(), &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode)) << device;
  }
  // A link to a device is a device too.
  fs::create_symlink(full, Directory + "/full.svg");
  EXPECT_EQ(Svg(Directory + "/full.svg"), 1);
  EXPECT_TRUE(fs::is_symlink(Directory + "/full.svg"));
  EXPECT_EQ(Names(), (std::set<std::string>{"base.json", "full", "full.svg", "null"}));
}

// A write that fails half way (here: the file size limit) keeps the old
// picture and leaves no temporary. The command runs in a child, whose
// limit the test's own files do not share.
TEST_F(CompareSvgTarget, AFailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
  const std::string svg = Write("runs.svg", std::string("old picture"));
  const std::string errPath = Directory + "/../" + fs::path(Directory).filename().string() + ".err";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit size{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &size);
    try {
      std::ostringstream out;
      std::ostringstream err;
      const char* argv[] = {"compare", Base.c_str(), Base.c_str(), "--svg", svg.c_str()};
      const int code = Runner::Compare::Run(5, argv, out, err);
      std::ofstream(errPath) << err.str();
      _exit(code);
    } catch (...) {
      std::abort();
    }
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_EQ(Slurp(errPath),
            "kolmira-bench compare: " + svg + ": cannot be written (File too large)\n");
  fs::remove(errPath);
  EXPECT_EQ(Slurp(svg), "old picture");
  EXPECT_EQ(Names(), (std::set<std::string>{"base.json", "runs.svg"}));
}

}  // namespace
