// The program under test, run as a child process on a given display with
// its output captured.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace testx {

// The built program (set by the build as KOLMIRA_EXE).
const char* DefaultProgram();

class Program {
 public:
  struct Options {
    // Initialised members, so designated initialisers may leave any out.
    std::string display{};
    std::vector<std::string> arguments{};
    // "NAME=value" entries on top of the test's environment.
    std::vector<std::string> environment{};
    std::string executable = DefaultProgram();
    // Standard descriptors the program starts with closed (`>&-`).
    std::vector<int> closedFds{};
  };

  // Starts the program with DISPLAY set to `display`.
  explicit Program(const std::string& display);
  explicit Program(Options options);
  // SIGKILLs the program if it is still running.
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  pid_t Pid() const { return pid_; }
  bool Running();
  // The exit status once the program ends within `timeout` (128 + signal
  // number if a signal ended it); nothing if it is still running.
  std::optional<int> WaitExit(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  void Signal(int signal);
  // What the program wrote so far.
  std::string Stdout() const;
  std::string Stderr() const;

 private:
  std::string dir_;
  pid_t pid_ = -1;
  std::optional<int> status_;
};

}  // namespace testx
