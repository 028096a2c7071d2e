#include "app/io/OutputFile.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace App {
namespace {

// As many links as the kernel follows in one path lookup.
constexpr int kMaxLinks = 40;

[[noreturn]] void Fail(const std::string& reason) { throw TFileError(reason); }
[[noreturn]] void FailWithErrno() { Fail(std::strerror(errno)); }

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

struct TTarget {
  enum class TKind { New, Regular, AsItIs } Kind;
  std::string Path;  // for New and Regular: the name to rename onto
  struct stat Status {};
};

// A link inside /proc (/proc/self/fd/1, which /dev/stdout leads to) names
// an open descriptor, not a path: whatever it leads to is written as it is.
bool InProc(const std::string& directory) {
  struct statfs status {};
  return ::statfs(directory.c_str(), &status) == 0 && status.f_type == PROC_SUPER_MAGIC;
}

std::string LinkTarget(const std::string& link) {
  std::string target(4096, '\0');
  const ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
  if (length < 0) FailWithErrno();
  if (std::size_t(length) == target.size()) Fail(std::strerror(ENAMETOOLONG));
  target.resize(std::size_t(length));
  if (!target.empty() && target.front() == '/') return target;
  return DirectoryOf(link) + "/" + target;
}

// What `path` names, following symbolic links one at a time.
TTarget Resolve(const std::string& path) {
  std::string current = path;
  for (int links = 0; links <= kMaxLinks; ++links) {
    struct stat status {};
    if (::lstat(current.c_str(), &status) != 0) {
      if (errno != ENOENT) FailWithErrno();
      // A link that leads nowhere is refused rather than followed: it
      // would create a file wherever the link was made to point.
      if (links > 0) Fail("a symbolic link to a file that does not exist");
      return {TTarget::TKind::New, current};
    }
    if (S_ISLNK(status.st_mode)) {
      if (InProc(DirectoryOf(current))) return {TTarget::TKind::AsItIs, path};
      current = LinkTarget(current);
      continue;
    }
    if (S_ISDIR(status.st_mode)) Fail("it is a directory");
    if (S_ISREG(status.st_mode)) return {TTarget::TKind::Regular, current, status};
    return {TTarget::TKind::AsItIs, path};
  }
  Fail(std::strerror(ELOOP));
}

void WriteAll(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t written = ::write(fd, content.data(), content.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) FailWithErrno();
    content.remove_prefix(std::size_t(written));
  }
}

// Holds back the signals that end a process from the keyboard or the
// session while a temporary file exists, so it cannot be left behind; one
// that arrives meanwhile is delivered when the file is gone or in place.
class TSignalsHeld {
 public:
  TSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&held, signal);
    ::sigprocmask(SIG_BLOCK, &held, &Before);
  }
  ~TSignalsHeld() { ::sigprocmask(SIG_SETMASK, &Before, nullptr); }
  TSignalsHeld(const TSignalsHeld&) = delete;
  TSignalsHeld& operator=(const TSignalsHeld&) = delete;

 private:
  sigset_t Before{};
};

// A pipe whose reader has gone ends the process with SIGPIPE and no word;
// while this lives, the write fails with EPIPE instead and is reported.
class TPipeSignalIgnored {
 public:
  TPipeSignalIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &Before);
  }
  ~TPipeSignalIgnored() { ::sigaction(SIGPIPE, &Before, nullptr); }
  TPipeSignalIgnored(const TPipeSignalIgnored&) = delete;
  TPipeSignalIgnored& operator=(const TPipeSignalIgnored&) = delete;

 private:
  struct sigaction Before {};
};

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Renames the complete temporary file onto the target. A name that did
// not exist must not exist at the rename either: whatever another program
// put there meanwhile (a device, a link) is not replaced.
void Rename(const std::string& temporary, const TTarget& target) {
  if (target.Kind == TTarget::TKind::New) {
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.Path.c_str(), RENAME_NOREPLACE) ==
        0)
      return;
    if (errno == EEXIST) Fail("another program created it meanwhile");
    if (errno != EINVAL && errno != ENOSYS) FailWithErrno();
    // A file system without RENAME_NOREPLACE.
  }
  if (::rename(temporary.c_str(), target.Path.c_str()) != 0) FailWithErrno();
}

void SyncDirectory(const std::string& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;  // the file is in place; this only hastens the disk
  (void)::fsync(fd);
  ::close(fd);
}

void Replace(const TTarget& target, std::string_view content) {
  const std::string directory = DirectoryOf(target.Path);
  // The temporary name is hidden, and short enough for any target name.
  std::string temporary = directory + "/." + NameOf(target.Path).substr(0, 200) + ".XXXXXX";
  const TSignalsHeld held;
  int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) FailWithErrno();
  try {
    const bool existed = target.Kind == TTarget::TKind::Regular;
    // Replacing keeps the old file's owner (where allowed) and mode.
    if (existed) (void)::fchown(fd, target.Status.st_uid, target.Status.st_gid);
    if (::fchmod(fd, existed ? target.Status.st_mode & 0777 : NewFileMode()) != 0) FailWithErrno();
    WriteAll(fd, content);
    if (::fsync(fd) != 0) FailWithErrno();
    const int closing = fd;
    fd = -1;
    if (::close(closing) != 0) FailWithErrno();
    Rename(temporary, target);
  } catch (...) {
    if (fd >= 0) ::close(fd);
    ::unlink(temporary.c_str());
    throw;
  }
  SyncDirectory(directory);
}

void WriteAsItIs(const std::string& path, std::string_view content) {
  const TPipeSignalIgnored pipe;
  // No O_CREAT: this only writes to what exists. O_APPEND: /dev/stdout
  // redirected to a file goes on after what the program wrote there.
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) FailWithErrno();
  try {
    WriteAll(fd, content);
  } catch (...) {
    ::close(fd);
    throw;
  }
  if (::close(fd) != 0) FailWithErrno();
}

}  // namespace

void WriteOutputFile(const std::string& path, std::string_view content) {
  if (path.empty()) Fail("the name is empty");
  const TTarget target = Resolve(path);
  if (target.Kind == TTarget::TKind::AsItIs) {
    WriteAsItIs(path, content);
  } else {
    Replace(target, content);
  }
}

}  // namespace App
