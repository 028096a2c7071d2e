// Child processes for the tests: the X server, the window manager and the
// program under test. Every child dies with the test process (it gets
// SIGKILL when its parent goes), so a crashed test leaves nothing behind.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace testx {

struct SpawnOptions {
  // argv[0] is looked up on PATH when it has no slash.
  std::vector<std::string> argv;
  // "NAME=value" entries laid over the test process's own environment.
  std::vector<std::string> environment;
  // Files that receive the child's output (truncated); empty: /dev/null.
  std::string stdoutPath;
  std::string stderrPath;
  // The child writes to this process's own stdout and stderr instead (the
  // paths are not used): reopening /dev/stdout would truncate a file the
  // caller's shell redirected it to, under what was already written.
  bool shareOutput = false;
  // A descriptor the child inherits even if it is close-on-exec in the
  // parent; every other descriptor above stderr is closed. -1: none.
  int inheritFd = -1;
  // Standard descriptors (0, 1, 2) the child starts with closed, as
  // `>&-` leaves them.
  std::vector<int> closedFds{};
  // The child leads a process group of its own, as a shell's job does, so
  // that a signal to the group (a terminal's Ctrl-C) reaches it and its
  // children, not the test.
  bool ownProcessGroup = false;
};

// Starts the child and returns once it has exec'd. Throws std::runtime_error
// naming the program if fork or exec fails.
pid_t Spawn(const SpawnOptions& options);

// Waits up to `timeout` for the child to end and reaps it. Returns its exit
// status as the shell reports it (128 + signal number when a signal killed
// it), or nothing if it is still running.
std::optional<int> WaitForExit(pid_t pid, std::chrono::milliseconds timeout);

// As WaitForExit, but the raw wait status (WIFSIGNALED and the rest tell
// an exit with 130 from death by SIGINT).
std::optional<int> WaitForWaitStatus(pid_t pid, std::chrono::milliseconds timeout);

// Sends SIGTERM, waits up to `grace`, then SIGKILLs; always reaps. Returns the
// shell-style exit status.
int Terminate(pid_t pid, std::chrono::milliseconds grace);
// Terminate for a child spawned with ownProcessGroup: the whole group gets SIGTERM,
// and SIGKILL once the child is reaped.
int TerminateGroup(pid_t leader, std::chrono::milliseconds grace);

// A fresh private directory under $TMPDIR (or /tmp); removed with its files
// by RemoveTempDir.
std::string MakeTempDir(const char* tag);
void RemoveTempDir(const std::string& dir);

std::string ReadFile(const std::string& path);

}  // namespace testx
