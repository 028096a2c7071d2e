/*
 * Starts, awaits and ends child processes. Spawn prepares the arguments and environment before it
 * forks, since the child may not allocate memory, and then learns through a pipe whether exec
 * worked. The waiting functions poll without blocking until a deadline, and the terminating ones
 * build on them, so a child is reaped exactly where its status is collected.
 */
#include "Spawn.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace testx {
namespace {

std::vector<std::string> MergedEnvironment(const std::vector<std::string>& overrides) {
  std::vector<std::string> merged;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string_view current(*entry);
    // The name keeps its '=', so an override of DISPLAY does not also replace a variable whose
    // name merely starts with DISPLAY.
    const auto name = current.substr(0, current.find('=') + 1);
    bool replaced = false;
    for (const auto& o : overrides) {
      replaced = replaced || std::string_view(o).substr(0, o.find('=') + 1) == name;
    }
    if (!replaced) merged.emplace_back(current);
  }
  merged.insert(merged.end(), overrides.begin(), overrides.end());
  return merged;
}

// The pointers refer into the given strings, which must stay alive and unchanged until exec. The
// closing null ends the list for execvpe.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  out.reserve(strings.size() + 1);
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

int ShellStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // Death by SIGKILL, signal 9, becomes 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Runs in the forked child: only async-signal-safe calls from here on.
[[noreturn]] void ExecChild(const SpawnOptions& options, char** argv, char** envp, pid_t parent,
                            int errorFd) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // If the parent ended between fork and prctl, the death signal would never come, so the child
  // checks that it has not been adopted by another process.
  if (getppid() != parent) _exit(127);
  if (options.ownProcessGroup) setpgid(0, 0);
  const char* out = options.stdoutPath.empty() ? "/dev/null" : options.stdoutPath.c_str();
  const char* err = options.stderrPath.empty() ? "/dev/null" : options.stderrPath.c_str();
  const int in = open("/dev/null", O_RDONLY);
  const bool share = options.shareOutput;
  const int o = share ? 1 : open(out, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int e = share ? 2 : open(err, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (in < 0 || o < 0 || e < 0 || dup2(in, 0) < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) {
    const int code = errno;
    (void)!write(errorFd, &code, sizeof code);
    _exit(127);
  }
  // Close everything else but the inherited descriptor and the error pipe
  // (close-on-exec, so exec itself closes it).
  const int keep = options.inheritFd;
  for (int fd = 3; fd < 1024; ++fd) {
    if (fd != keep && fd != errorFd) close(fd);
  }
  // Clearing the flag lets the descriptor survive exec.
  if (keep >= 0) fcntl(keep, F_SETFD, 0);
  // Comes after the dup2 calls above, which would open these descriptors again.
  for (const int fd : options.closedFds) close(fd);
  execvpe(argv[0], argv, envp);
  const int code = errno;
  (void)!write(errorFd, &code, sizeof code);
  _exit(127);
}

}  // namespace

pid_t Spawn(const SpawnOptions& options) {
  if (options.argv.empty()) throw std::runtime_error("Spawn: no program given");
  auto args = options.argv;
  auto env = MergedEnvironment(options.environment);
  auto argv = Pointers(args);
  auto envp = Pointers(env);
  int errorPipe[2];
  // Both ends close on exec. A successful exec therefore gives the parent end-of-file, and a
  // failed one gives it the child's errno.
  if (pipe2(errorPipe, O_CLOEXEC) != 0) throw std::runtime_error("Spawn: pipe failed");
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) ExecChild(options, argv.data(), envp.data(), parent, errorPipe[1]);
  // While the parent held its own write end open, the read below would never see end-of-file.
  close(errorPipe[1]);
  int code = 0;
  ssize_t got = -1;
  do {
    got = read(errorPipe[0], &code, sizeof code);
  } while (got < 0 && errno == EINTR);
  close(errorPipe[0]);
  if (pid < 0) throw std::runtime_error("Spawn: fork failed for " + options.argv[0]);
  if (got > 0) {
    // The child has already given up; this reaps it so that no zombie remains.
    waitpid(pid, nullptr, 0);
    throw std::runtime_error("Spawn: cannot start " + options.argv[0] + ": " + std::strerror(code));
  }
  return pid;
}

std::optional<int> WaitForWaitStatus(pid_t pid, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    const pid_t got = waitpid(pid, &status, WNOHANG);
    if (got == pid) return status;
    if (got < 0 && errno != EINTR) return -1;
    // Checked after waitpid, so a timeout of 0 still makes one attempt; Program::Running relies on
    // that.
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

std::optional<int> WaitForExit(pid_t pid, std::chrono::milliseconds timeout) {
  const auto status = WaitForWaitStatus(pid, timeout);
  // -1 means waitpid failed, so it is no wait status to be decoded.
  if (!status || *status == -1) return status;
  return ShellStatus(*status);
}

int Terminate(pid_t pid, std::chrono::milliseconds grace) {
  kill(pid, SIGTERM);
  if (auto status = WaitForExit(pid, grace)) return *status;
  kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return ShellStatus(status);
}

int TerminateGroup(pid_t leader, std::chrono::milliseconds grace) {
  // A negative pid addresses the whole process group.
  kill(-leader, SIGTERM);
  const int status = Terminate(leader, grace);
  // What the leader left behind (a session bus it did not stop).
  kill(-leader, SIGKILL);
  return status;
}

std::string MakeTempDir(const char* tag) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/testx-" + tag + "-XXXXXX";
  // mkdtemp replaces the X's in place, so pattern then holds the real name.
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a temporary directory " + pattern);
  }
  return pattern;
}

void RemoveTempDir(const std::string& dir) {
  // With an error code remove_all reports failures instead of throwing them, which matters in
  // Program's destructor.
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

std::string ReadFile(const std::string& path) {
  // A file that cannot be opened reads as an empty string.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace testx
